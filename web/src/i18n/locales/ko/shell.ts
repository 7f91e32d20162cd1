import type { ShellMessages } from "../zh-CN/shell";

const messages: ShellMessages = {
  "settings": {
    "title": "설정",
    "tabs": {
      "editor": "편집",
      "clipboard": "복사",
      "zenMode": "젠 모드",
      "integration": "시스템 통합",
      "ai": "AI",
      "wechat": "위챗 공식 계정"
    },
    "codeHighlightTheme": "코드 강조 테마",
    "editor": {
      "title": "편집 동작",
      "inputRules": "위지윅",
      "inputRulesHint": "켜면 위지윅 모드, 끄면 입력한 내용이 그대로 남습니다.",
      "spellcheck": "맞춤법 검사",
      "spellcheckHint": "맞춤법이 의심되는 단어에 빨간 밑줄을 표시합니다. 중국어는 오탐이 많습니다.",
      "imageCompression": "이미지 압축 (내보낼 때)",
      "imageCompressionHint": "단일 HTML / PDF로 내보낼 때 100KB가 넘는 이미지를 압축합니다. 원본은 그대로이며 움직이는 이미지(GIF/APNG/애니메이션 WebP)는 압축하지 않습니다. 다음 내보내기부터 적용됩니다.",
      "imageCompressionQuality": "압축 품질",
      "outputFormat": "출력 형식",
      "outputFormatOriginal": "원본 형식",
      "maxDimension": "긴 변 (픽셀)",
      "keepSize": "원본 크기 유지",
      "keepSizeHint": "화질만 낮추고 크기는 바꾸지 않습니다.",
      "keepExif": "EXIF 유지",
      "keepExifHint": "JPEG에만 적용되며 WebP에서는 사용할 수 없습니다. EXIF에는 촬영 위치 같은 민감한 정보가 있을 수 있습니다."
    },
    "clipboard": {
      "title": "복사",
      "format": "기본 복사 형식",
      "formatHint": "Markdown은 문법 기호를 유지하고, 일반 텍스트는 글자만 남깁니다.",
      "plain": "일반 텍스트"
    },
    "zenMode": {
      "title": "젠 모드 레이아웃",
      "follow": "현재 유지",
      "show": "표시",
      "hide": "숨김",
      "topBar": "상단 메뉴 바 (전체)",
      "topBarHint": "젠 모드에서 상단 메뉴 바를 표시하는 방식.",
      "tabBar": "탭 바",
      "tabBarHint": "젠 모드에서 문서 탭을 표시하는 방식.",
      "toolbar": "주 도구 모음",
      "toolbarHint": "젠 모드에서 서식 도구 모음을 표시하는 방식.",
      "rightSider": "오른쪽 패널",
      "rightSiderHint": "젠 모드에서 오른쪽 패널(테마, 속성)을 표시하는 방식.",
      "leftSider": "왼쪽 패널",
      "leftSiderHint": "젠 모드에서 왼쪽 패널(문서, 작업 공간)을 표시하는 방식.",
      "fullscreen": "시작할 때 전체 화면",
      "fullscreenHint": "젠 모드를 시작하면 전체 화면으로 바꾸고 끝나면 이전 상태로 돌아갑니다. 이미 전체 화면이면 그대로 둡니다."
    },
    "integration": {
      "title": "시스템 통합",
      "fileAssociation": "Markdown 기본 앱",
      "alreadyDefault": "이미 Markdown 파일(.md / .markdown)의 기본 앱입니다",
      "notDefault": "아직 이 앱과 연결되지 않았습니다. 한 번에 기본 앱으로 지정할 수 있습니다",
      "setDefault": "기본으로 설정",
      "needsUserAction": "현재 “{{app}}”이(가) 사용 중입니다. 시스템 설정에서 이 앱으로 바꾸세요",
      "openSystemSettings": "시스템 설정 열기",
      "notInstalled": "설치된 버전에서만 사용할 수 있습니다: 개발 모드는 파일 연결을 등록하지 않습니다",
      "readFailed": "시스템 상태를 읽지 못했습니다",
      "closeAction": "창을 닫을 때",
      "closeActionHint": "닫기 버튼을 눌렀을 때의 동작을 정합니다.",
      "closeAsk": "매번 묻기",
      "closeMinimize": "트레이로 최소화",
      "closeQuit": "앱 종료",
      "saveMode": "저장 방식",
      "saveModeHint": "수동 저장 또는 자동 저장을 선택합니다.",
      "saveManual": "수동 저장 (기본)",
      "saveAuto": "자동 저장",
      "keepBackups": "이전 버전 백업 유지",
      "keepBackupsHint": "저장할 때마다 문서 옆에 이전 버전(`<파일 이름>.ravlobak`)을 남겨 “이전 버전 복원”을 쓸 수 있게 합니다.",
      "updateTelemetry": "업데이트 결과 보고 (버전 정보만)",
      "updateTelemetryHint": "버전, 플랫폼, 업데이트가 어느 단계까지 갔는지(예: 다운로드 실패)와 무작위 설치 식별자만 보냅니다. 문서, 경로, 기기 정보는 포함하지 않습니다. 새 버전이 실제로 설치되었는지 알 수 있는 유일한 근거이며 언제든 끌 수 있습니다."
    },
    "ai": {
      "title": "AI",
      "enable": "AI 기능 사용",
      "enableDesc": "끄면 AI 코드를 불러오지 않고 요청도 보내지 않습니다",
      "providerRequired": "먼저 서비스를 선택하고 API 키를 입력하세요.",
      "globalPrompt": "전역 프롬프트",
      "baseSystemHint": "모든 동작의 시스템 프롬프트 앞에 붙습니다. 비워 두면 붙이지 않습니다.",
      "baseSystemPlaceholder": "선택: 모든 동작에 공통인 시스템 접두어 (예: “당신은 꼼꼼한 기술 문서 도우미입니다”)",
      "rolePreset": "역할 프리셋 적용",
      "rolePresets": {
        "professional": "꼼꼼한 기술 문서 도우미",
        "popularizer": "친근한 과학 작가",
        "enNative": "영어 원어민 교정자",
        "formal": "중국어 공문서 어조"
      },
      "enforceOutputLanguage": "설정한 출력 언어 사용",
      "keepLangOffHint": "끄면 모델이 내용을 다른 언어로 번역할 수 있습니다.",
      "outputLanguage": "출력 언어 (대체)",
      "outputLanguageHint": "입력에 언어 단서가 없을 때(예: 빈 문서) 쓰는 기본 출력 언어.",
      "followUi": "인터페이스 따라가기",
      "contextWindow": "컨텍스트 범위",
      "contextWindowHint": "이어 쓰기/생성이 읽는 커서 앞뒤 글자 수. 클수록 더 앞의 글을 참고합니다 (기본 2000).",
      "defaultTemperature": "기본 온도",
      "defaultTemperatureHint": "온도를 따로 정하지 않은 동작의 기본값 (0–2, 낮을수록 안정적이고 높을수록 다양함)."
    },
    "wechat": {
      "title": "위챗 공식 계정",
      "intro": "계정에 바로 게시하려면 계정의 AppID와 AppSecret이 필요하며, 이 컴퓨터의 공인 IP를 계정의 화이트리스트에 추가해야 합니다. AppSecret은 이 컴퓨터의 시스템 자격 증명 저장소에만 보관됩니다. 제한되고 언제든 재설정할 수 있는 자격 증명을 권장합니다. 내용은 한 번의 HTTPS 요청으로 위챗에 직접 전송되며 다른 서버를 거치지 않습니다.",
      "defaultAuthor": "기본 작성자",
      "overwriteLastDraft": "지난 초안 덮어쓰기",
      "overwriteLastDraftDesc": "같은 문서를 다시 게시하면 새로 만들지 않고 지난번 초안을 업데이트합니다.",
      "allowExternalImages": "외부 이미지 허용",
      "allowExternalImagesDesc": "게시할 때 문서의 웹 이미지를 내려받아 계정에 올립니다. 끄면 외부 이미지가 있는 문서는 게시할 수 없습니다."
    }
  },
  "workspace": {
    "revealFailed": "“{{path}}”을(를) 폴더에서 표시할 수 없습니다",
    "openWithSystemFailed": "“{{path}}”을(를) 시스템 프로그램으로 열 수 없습니다",
    "media": {
      "resourceRenameEmpty": "파일 이름은 비워 둘 수 없습니다"
    },
    "insertNoDoc": "열린 문서가 없어 삽입할 수 없습니다. 먼저 문서를 여세요.",
    "insertFrontmatter": "선택 영역이 문서 속성에 있습니다. 본문으로 커서를 옮긴 후 삽입하세요.",
    "copiedReference": "참조 {{count}}개를 복사했습니다"
  }
};

export default messages;
