import type { LayoutMessages } from "../zh-CN/layout";

const messages: LayoutMessages = {
  "sider": {
    "edgeExpand": "사이드바 펼치기",
    "edgeCollapse": "사이드바 접기",
    "tabs": {
      "outline": "개요",
      "cheatsheet": "Markdown 치트시트",
      "shortcuts": "단축키",
      "workspace": "작업 공간",
      "documents": "문서",
      "search": "검색",
      "theme": "테마",
      "frontmatter": "문서 속성",
      "writingAid": "글쓰기 보조",
      "resourceInfo": "리소스 정보"
    },
    "documentList": "문서 목록",
    "editorSider": "편집기 사이드바",
    "writingAid": {
      "reset": "기본값으로 되돌리기",
      "dimStrengthHint": "나머지 내용을 어둡게 하는 정도: 0은 어둡게 하지 않음, 끌어서 바로 미리보기.",
      "dimStrengthMax": "값이 너무 크면 다른 내용이 완전히 가려집니다. 낮추면 흐리게 보이는 효과가 돌아옵니다.",
      "focusColor": "포커스 블록 바탕색",
      "focusStrength": "포커스 블록 농도",
      "focusStrengthHint": "현재 블록의 바탕색 농도: 0은 투명, 100은 불투명, 끌어서 바로 미리보기.",
      "featherHint": "밝은 영역 가장자리의 전환 폭: 0은 또렷한 경계, 60px는 약 두 줄.",
      "typewriterHint": "쓰고 있는 줄이 항상 같은 높이에 머뭅니다. 여러 줄 단락은 커서 줄만 따라갑니다.",
      "anchorHint": "편집 영역에서 커서 줄의 세로 위치: 10은 위쪽, 50은 가운데, 90은 아래쪽. 첫 줄과 마지막 줄도 같습니다."
    }
  },
  "errorBoundary": {
    "title": "페이지를 불러오지 못했습니다",
    "unknownError": "알 수 없는 오류가 발생했습니다"
  },
  "menu": {
    "about": "정보",
    "writingAidTypewriter": "타자기 스크롤",
    "writingAidFocus": "포커스 모드",
    "zenMode": "젠 모드 전환",
    "writingAidSettings": "글쓰기 보조 설정",
    "file": "파일",
    "new": "새로 만들기",
    "save": "저장",
    "closeAllDocuments": "모든 문서 닫기",
    "import": "가져오기",
    "export": "내보내기",
    "exportPdf": "PDF로 내보내기",
    "exportPdfPlain": "PDF로 내보내기 (흰 배경, 잉크 절약)",
    "edit": "편집",
    "copy": "복사",
    "copyPlainText": "일반 텍스트",
    "copyMarkdown": "Markdown 형식",
    "copying": "복사 중…",
    "paste": "붙여넣기",
    "clear": "모두 지우기",
    "find": "찾기",
    "replace": "바꾸기",
    "insert": "삽입",
    "chart": "차트",
    "view": "보기",
    "writingAid": "글쓰기 도우미",
    "help": "도움말",
    "appreciate": "후원",
    "feedback": "피드백"
  },
  "closeAsk": {
    "title": "창 닫기",
    "desc": "창을 닫을 때 어떻게 할까요? 선택은 기억되며 「설정 → 시스템 통합」에서 바꿀 수 있습니다.",
    "remember": "내 선택 기억하기",
    "tray": "트레이로 최소화",
    "quit": "앱 종료"
  },
  "update": {
    "toastTitle": "새 버전 v{{version}}이(가) 있습니다",
    "toastBody": "업데이트 창을 열면 업데이트 후 다시 시작합니다",
    "toastAction": "업데이트 보기",
    "buttonAvailable": "v{{version}}(으)로 업데이트",
    "buttonDownloading": "업데이트 중 {{percent}}%",
    "buttonDownloadingBytes": "업데이트 중 {{mb}} MB",
    "buttonRestart": "다시 시작하여 업데이트",
    "buttonError": "업데이트 오류",
    "dialogTitle": "앱 업데이트",
    "newVersion": "새 버전 v{{version}}",
    "currentVersion": "현재 버전 v{{version}}",
    "notesTitle": "업데이트 내용",
    "noNotes": "이번 업데이트에는 설명이 없습니다",
    "upToDate": "최신 버전입니다",
    "progress": "{{downloaded}} / {{total}} MB 다운로드됨",
    "progressBytes": "{{downloaded}} MB 다운로드됨",
    "downloadFailed": "업데이트 다운로드에 실패했습니다",
    "installFailed": "설치에 실패했습니다",
    "checkFailed": "업데이트 확인에 실패했습니다",
    "later": "나중에",
    "restart": "다시 시작하여 업데이트",
    "retry": "다시 시도",
    "updateAndRestart": "업데이트 후 다시 시작",
    "checking": "확인 중…",
    "check": "업데이트 확인",
    "offeredFile": "검증된 새 버전을 {{path}}에 저장했습니다. 이 파일로 프로그램 파일을 바꾸세요."
  },
  "about": {
    "fullName": "정식 이름",
    "version": "버전",
    "updates": "소프트웨어 업데이트",
    "edition": "형태",
    "desktop": "데스크톱 버전"
  },
  "header": {
    "title": "ravloMD",
    "ariaLabel": "상단 탐색",
    "openNavigation": "탐색 메뉴 열기",
    "collapseSider": "사이드바 접기",
    "expandSider": "사이드바 펼치기",
    "themeSelect": "테마 선택"
  },
  "activityBar": {
    "explorer": "탐색기",
    "search": "검색",
    "outline": "개요",
    "help": "도움말",
    "ariaLabel": "활동 표시줄",
    "settings": "설정"
  },
  "contextMenu": {
    "refresh": "페이지 새로 고침",
    "backToTop": "맨 위로",
    "fullscreen": "전체 화면",
    "lightMode": "라이트 모드",
    "darkMode": "다크 모드",
    "exportAs": "내보내기",
    "exportMarkdown": "Markdown으로 내보내기",
    "exportHtml": "단일 페이지 HTML로 내보내기",
    "menuBar": "상단 표시줄",
    "tabBar": "탭 표시줄"
  },
  "statusBar": {
    "toggleLeftSider": "왼쪽 사이드바 전환",
    "toggleRightSider": "오른쪽 사이드바 전환",
    "toggleToolbar": "기본 도구 모음 전환",
    "ariaLabel": "상태 표시줄",
    "words": "단어",
    "chineseChars": "한자",
    "chars": "문자",
    "backToEditor": "편집으로 돌아가기",
    "mediaDock": "최소화된 미디어",
    "mediaDockTitle": "사용 중인 미디어",
    "mediaDockRestore": "복원",
    "mediaDockDestroy": "닫기",
    "zenMode": "젠 모드",
    "exitZenMode": "젠 모드 종료",
    "fullscreen": "전체 화면",
    "exitFullscreen": "전체 화면 종료",
    "more": "더 많은 표시 옵션",
    "saving": "저장 중…",
    "unsaved": "저장 안 됨",
    "unsavedHint": "저장하지 않은 변경 사항이 있습니다. 클릭하여 지금 저장 (Ctrl+S)",
    "saveRetryHint": "클릭하여 다시 저장",
    "markdownSource": "Markdown 소스",
    "markdownSourceTip": "Markdown 소스 보기 (읽기 전용)"
  },
  "toolbar": {
    "loadDemo": "샘플 문서 불러오기",
    "loadDemoConfirmTitle": "샘플 문서 불러오기",
    "loadDemoConfirmContent": "샘플 문서를 불러오면 현재 내용이 지워집니다. 계속할까요?",
    "loadDemoOk": "불러오기",
    "wechatMenu": "WeChat 공식 계정",
    "wechatDrafts": "공식 계정 임시 저장함",
    "copyWechat": "공식 계정 형식으로 복사",
    "publishWechat": "공식 계정 임시 저장함에 게시",
    "wechatMaterials": "공식 계정 이미지 소재 라이브러리",
    "wechatSettings": "공식 계정 설정",
    "wechatMpSite": "공식 계정 플랫폼",
    "wechatDevSite": "WeChat 개발자 플랫폼",
    "yamlHide": "문서 속성 숨기기",
    "yamlShow": "문서 속성 표시",
    "yamlAdd": "문서 속성 추가",
    "closeDocument": "현재 문서 닫기",
    "undo": "실행 취소",
    "redo": "다시 실행",
    "copyHtml": "인라인 스타일 HTML로 복사",
    "image": "이미지",
    "formula": "수식",
    "table": "표",
    "linkFootnotesAdd": "모든 링크에 각주 추가",
    "cmdUnavailable": "현재 위치에서는 이 작업을 할 수 없습니다"
  },
  "backToTop": "맨 위로",
  "exportHtml": {
    "themeToggle": "라이트 / 다크 전환",
    "openToc": "목차 열기",
    "tocTitle": "목차"
  },
  "theme": {
    "switchToLight": "라이트 모드로 전환",
    "switchToDark": "다크 모드로 전환"
  },
  "settings": {
    "title": "설정"
  },
  "siteNav": {
    "theme": "사용자 지정 테마"
  }
};

export default messages;
