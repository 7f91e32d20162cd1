import type { EditorMessages } from "../zh-CN/editor";

const messages: EditorMessages = {
  "core": {
    "perfReportSaved": "성능 보고서를 저장했습니다: {{path}}",
    "perfReportFailed": "성능 보고서 저장에 실패했습니다. 콘솔을 확인하세요",
    "saveFailedShort": "저장 실패",
    "ariaLabel": "Markdown 편집기",
    "placeholder": "Markdown을 입력하세요...",
    "linkDefaultText": "링크",
    "persistGateTitle": "저장 안전 경고",
    "persistGateUnavailable": "내용 안전 검사를 마치지 못해 이번 저장이 안전한지 확인할 수 없습니다. 계속 편집할 수 있지만 빨리 백업을 내보내세요.",
    "persistGateRolledBack": "방금 저장한 내용을 제대로 다시 읽을 수 없습니다. 문서가 더 손상되지 않도록 이전 버전으로 되돌리고 쓰기를 멈췄습니다. 먼저 원문 백업을 내보내세요.",
    "persistGateNoRollback": "방금 저장한 내용을 제대로 다시 읽을 수 없고 이전 버전으로 되돌리는 것도 실패했습니다(이전 버전이 없거나 다른 탭에서 이 문서를 수정 중일 수 있습니다). 더 손상되지 않도록 쓰기를 멈췄습니다. 지금 바로 현재 내용을 내보내세요.",
    "autoSaveFailed": "저장에 실패했습니다. 변경 내용이 아직 저장되지 않았습니다. 저장 공간을 확인하거나 먼저 문서 백업을 내보내세요.",
    "exportToBackup": "백업 내보내기",
    "persistGateBanner": "방금 저장한 내용을 제대로 다시 읽을 수 없습니다(지금 보이는 내용의 구조가 손상되었을 수 있습니다). 이전 버전으로 되돌리고 쓰기를 멈췄습니다. 처리 방법을 정하기 전에 백업을 내보내세요.",
    "parseFallback": "문서를 해석하지 못해 빈 문서로 열었습니다. 원래 내용은 그대로 저장되어 있으며 덮어쓰지 않습니다. 처리 방법을 정하기 전에 원문 백업을 내보내세요.",
    "parseFallbackExport": "원문 내보내기",
    "parseFallbackDownloadPrevious": "이전 버전 다운로드",
    "previousVersionSuffix": "(이전 버전)",
    "noPreviousVersion": "복원할 이전 버전이 없습니다",
    "parseFallbackDiscard": "원문 버리기",
    "parseFallbackDiscardTitle": "원문을 버릴까요?",
    "parseFallbackDiscardDesc": "버리면 이 축소 보기의 내용이 원래 내용을 덮어쓰며 되돌릴 수 없습니다. 먼저 원문을 내보내세요.",
    "parseFallbackDiscardOk": "버리고 계속 편집",
    "parseFallbackDiscardCancel": "취소",
    "parseFallbackUntitled": "제목 없는 문서",
    "initFailed": "편집기를 시작하지 못했습니다",
    "reloadPage": "페이지 새로고침",
    "pluginRuntimeFailedTitle": "일부 편집기 기능이 시작되지 않았습니다",
    "pluginRuntimeFailed": "일부 편집기 확장이 시작되지 않아 관련 문법이 올바르게 저장되지 않을 수 있습니다. 먼저 백업을 내보내세요.",
    "contentDegradedTitle": "삽입한 내용의 서식이 사라졌을 수 있습니다",
    "contentDegraded": "삽입한 내용을 완전히 해석하지 못해 일부 서식이 사라졌을 수 있습니다. 확인 후 다시 시도하세요.",
    "serializeFailedTitle": "이번 변경은 저장되지 않았습니다",
    "serializeFailed": "내용을 Markdown으로 쓰지 못해 이번 변경이 저장되지 않았습니다(문서에 저장된 내용은 영향을 받지 않았습니다). 마지막 편집을 되돌리거나 먼저 백업을 내보내세요."
  },
  "clipboard": {
    "copyingMarkdown": "Markdown으로 복사하는 중…",
    "copyingPlain": "일반 텍스트로 복사하는 중…",
    "copiedMarkdown": "Markdown으로 복사했습니다",
    "copiedPlain": "일반 텍스트로 복사했습니다",
    "copyFailed": "복사하지 못했습니다. 다시 시도해 주세요",
    "tocExternalAnchorHint": "목차를 복사했습니다. 외부 페이지에 붙여 넣으면 앵커가 없는 제목으로는 이동할 수 없습니다. 이동되는 목차가 필요하면 “인라인 스타일 HTML로 복사”를 사용하세요."
  },
  "contextMenu": {
    "clipboardReadFailed": "클립보드를 읽지 못했습니다. 권한을 확인해 주세요",
    "convertAutolinkToLink": "명시적 링크로 바꾸기"
  },
  "blockHandle": {
    "tip": "클릭하면 메뉴, 끌면 이동",
    "insertAbove": "위에 단락 삽입",
    "insertBelow": "아래에 단락 삽입",
    "moveUp": "위로 이동",
    "moveDown": "아래로 이동",
    "duplicate": "복제",
    "copyMarkdown": "Markdown으로 복사",
    "convertTo": "변환",
    "convertToParagraph": "단락",
    "convertToHeading": "제목",
    "convertToBlockquote": "인용",
    "convertToCodeBlock": "코드 블록",
    "convertToBulletList": "글머리 기호 목록",
    "convertToOrderedList": "번호 목록",
    "convertToTaskList": "작업 목록",
    "delete": "삭제"
  },
  "entryDrop": {
    "foldersOnly": "폴더는 본문에서 참조할 수 없습니다. 문서나 첨부 파일을 선택하세요.",
    "outsideBody": "놓은 위치가 본문이 아닙니다. 글자 사이에 놓아 주세요."
  },
  "reference": {
    "anchorNotFound": "이 앵커에 해당하는 제목이 없습니다",
    "targetMissing": "링크 대상이 없습니다: {{path}}",
    "executableBlocked": "이 참조는 실행 파일을 가리킵니다. 편집기는 이를 실행하지 않습니다: {{path}}",
    "openFailed": "이 위치를 열 수 없습니다: {{path}}",
    "desktopOnly": "상대 경로 링크는 데스크톱에서 파일을 열었을 때만 쓸 수 있습니다",
    "blocked": "이 참조는 지원하지 않는 스킴을 사용하여 보안 정책에 의해 차단되었습니다"
  },
  "linkTooltip": {
    "copyLink": "링크 복사",
    "copied": "링크를 복사했습니다",
    "urlPlaceholder": "링크 주소 입력..."
  },
  "ai": {
    "vendor": {
      "deepseek": "DeepSeek",
      "moonshot": "Moonshot / Kimi",
      "zhipu": "Zhipu GLM",
      "qwen": "Qwen(호환 모드)",
      "openai": "OpenAI",
      "groq": "Groq",
      "anthropic": "Anthropic",
      "ollama": "Ollama(로컬)"
    },
    "corsHint": {
      "anthropic": "추가 헤더 anthropic-dangerous-direct-browser-access: true가 필요합니다(자동으로 추가됨).",
      "ollama": "Ollama는 기본적으로 브라우저 직접 연결을 거부합니다. 환경 변수 OLLAMA_ORIGINS=*를 설정한 뒤 다시 시작하세요."
    },
    "error": {
      "auth": "API 키가 잘못되었거나 만료되었습니다.",
      "rate": "요청 한도(429)에 도달했습니다. 잠시 후 다시 시도하세요.",
      "model": "모델이 없거나 Base URL이 잘못되었습니다(404).",
      "cors": "이 엔드포인트는 브라우저 직접 접근을 허용하지 않습니다. Ollama라면 OLLAMA_ORIGINS=*를 설정하고 다시 시작하세요.",
      "network": "네트워크 요청이 실패했거나 시간이 초과되었습니다. 연결을 확인하세요.",
      "aborted": "취소했습니다(이미 생성된 토큰은 과금됩니다).",
      "server": "서버 오류(5xx)입니다. 잠시 후 다시 시도하세요.",
      "unknown": "요청에 실패했습니다. 다시 시도하거나 설정을 확인하세요."
    },
    "action": {
      "polish": "AI 다듬기",
      "polishDesc": "뜻을 바꾸지 않고 선택한 단락을 더 명확하고 간결하게 합니다",
      "dialectize": "편집기 방언으로 변환",
      "dialectizeDesc": "일반 Markdown을 이 편집기 고유 문법으로 바꿉니다",
      "expand": "확장",
      "expandDesc": "선택한 단락을 더 자세히, 예시와 함께 늘립니다",
      "proseToTable": "글을 표로",
      "proseToTableDesc": "선택한 글을 구조화된 Markdown 표로 바꿉니다",
      "tableToMermaid": "표를 도표로",
      "tableToMermaidDesc": "선택한 표를 Mermaid 도표(순서도, 시퀀스 등)로 바꿉니다",
      "footnote": "각주로 변환",
      "footnoteDesc": "선택한 텍스트를 각주 참조와 정의로 바꿉니다",
      "continue": "이어 쓰기",
      "continueDesc": "커서 위치에서 같은 어조와 문체로 이어 씁니다",
      "shorten": "줄이기",
      "shortenDesc": "핵심 의미를 유지하며 선택한 단락을 줄입니다",
      "proofread": "교정",
      "proofreadDesc": "뜻을 바꾸지 않고 문법, 맞춤법, 문장 부호를 고칩니다"
    },
    "toolbar": {
      "entry": "AI 도우미"
    },
    "contextMenu": {
      "root": "AI"
    },
    "panel": {
      "pickTitle": "동작 선택",
      "title": "AI 도우미",
      "tokens": "이번 사용량 약 {{count}} 토큰",
      "pickHint": "AI 동작을 선택하세요(사용자 정의 동작도 여기에 표시됩니다).",
      "close": "닫기",
      "notConfigured": "AI 서비스가 아직 설정되지 않았습니다. 「설정」에서 제공자를 선택하고 API 키를 입력하세요.",
      "noKey": "API 키가 아직 없습니다. 「설정」에서 입력하세요.",
      "keyringFailed": "시스템 키링에서 API 키를 읽을 수 없습니다: {{detail}}",
      "originNotAdmitted": "이 창은 아직 이 서비스 주소에 연결할 수 없습니다. 창을 다시 불러온 뒤 다시 시도하세요.",
      "streaming": "생성 중…",
      "accept": "적용",
      "retry": "다시 시도",
      "copy": "복사",
      "cancel": "취소"
    },
    "redirect": {
      "title": "원문이 바뀌었습니다. 쓸 위치를 선택하세요",
      "desc": "선택한 내용이 요청할 때와 달라 자동으로 위치를 찾을 수 없습니다.",
      "replaceCurrent": "현재 선택 바꾸기",
      "insertAtCursor": "커서 위치에 삽입"
    },
    "settings": {
      "vendor": "제공자",
      "custom": "사용자 정의",
      "model": "모델",
      "modelPlaceholder": "모델 이름을 선택하거나 입력",
      "fetchModels": "모델 가져오기",
      "apiKey": "API 키",
      "apiKeyPlaceholder": "입력한 뒤 「연결 테스트」를 누르세요",
      "test": "연결 테스트",
      "testing": "테스트 중…",
      "testOk": "연결 성공",
      "reloadToConnect": "새 서비스 주소는 창을 다시 불러온 뒤에 연결할 수 있습니다.",
      "reload": "다시 불러오기",
      "customForm": {
        "name": "이름",
        "baseURL": "Base URL",
        "protocol": "프로토콜",
        "model": "기본 모델",
        "add": "추가",
        "delete": "삭제"
      }
    }
  }
};

export default messages;
