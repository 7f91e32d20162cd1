import type { DocumentsMessages } from "../zh-CN/documents";

const messages: DocumentsMessages = {
  "untitled": "제목 없는 문서",
  "recovered": "복구된 문서",
  "externalChanged": "문서가 외부에서 수정되었습니다",
  "externalChangedDesc": "파일이 외부에서 수정되었습니다. 다시 불러오면 현재 변경 내용이 사라집니다. 내 버전 유지는 외부 변경을 무시합니다. 다른 이름으로 저장하면 새 파일에 저장할 수 있습니다.",
  "keepMine": "내 버전 유지",
  "saveAsNew": "다른 이름으로 저장",
  "reloadExternal": "다시 불러오기",
  "diskUnreachable": "이 파일을 읽을 수 없습니다",
  "diskUnreachableDesc": "{{path}}을(를) 읽을 수 없습니다(이름이 바뀌었거나 이동 또는 삭제되었을 수 있습니다). 변경 내용은 편집기에 남아 있습니다. 다른 위치에 저장하거나 이 위치에 문서를 새로 만들 수 있습니다(원본 파일은 복구되지 않습니다).",
  "createHere": "여기에 새로 만들기",
  "exportingMarkdown": "Markdown 내보내는 중…",
  "draftMirrorFailedTitle": "초안을 안전하게 보관하지 못했습니다",
  "draftMirrorFailedDesc": "로컬 복구 파일에 쓸 수 없어 종료 또는 새로 고침을 취소했습니다. 로컬 데이터 폴더의 쓰기 권한을 확인한 뒤 다시 시도하세요.",
  "draftMirrorRetry": "복구 다시 시도",
  "draftMirrorRecovered": "초안 미러가 복구되었습니다. 다시 종료할 수 있습니다",
  "openingFileByPath": "파일을 여는 중…",
  "fileNotOpenable": "파일을 열 수 없습니다(존재하지 않거나 접근 권한이 없음)",
  "imported": "「{{title}}」을(를) 가져왔습니다",
  "locationOccupied": "이 파일은 이미 다른 문서에 연결되어 있습니다. 다른 위치를 선택해 다시 저장하세요",
  "reloadFailedKeepContent": "디스크의 본문을 읽을 수 없어 현재 내용과 초안을 그대로 유지했습니다.",
  "exported": "「{{title}}」을(를) 내보냈습니다",
  "exportFailed": "내보내기에 실패했습니다. 다시 시도하세요",
  "emptyClosedTitle": "열린 문서가 없습니다",
  "loadingList": "문서 목록을 읽는 중…",
  "tabUnsaved": "저장 안 됨",
  "openDocuments": "열린 문서",
  "recoveredDrafts": {
    "title": "지난번 저장되지 않은 초안",
    "desc": "지난번 종료 시 이 문서들에 저장되지 않은 변경 사항이 있었습니다. 복원하면 계속 편집하고 저장할 수 있습니다.",
    "restore": "복원",
  },
};

export default messages;
