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
  "copyHtml": {
    "copied": "인라인 스타일 HTML로 복사했습니다"
  },
  "copyWechat": {
    "copied": "복사했습니다. 공식 계정 관리 화면에 붙여 넣으세요"
  },
  "inlineHtml": {
    "copying": "인라인 스타일 HTML로 복사하는 중…",
    "failed": "복사하지 못했습니다. 다시 시도하세요",
    "notReady": "편집기가 아직 준비되지 않았습니다",
    "empty": "편집기가 비어 있어 복사할 내용이 없습니다",
    "extractEmpty": "추출 결과가 비어 있습니다"
  }
};

export default messages;
