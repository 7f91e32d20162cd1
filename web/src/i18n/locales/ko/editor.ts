import type { EditorMessages } from "../zh-CN/editor";

const messages: EditorMessages = {
  "core": {
    "perfReportSaved": "성능 보고서를 저장했습니다: {{path}}",
    "perfReportFailed": "성능 보고서 저장에 실패했습니다. 콘솔을 확인하세요",
    "saveFailedShort": "저장 실패",
    "ariaLabel": "Markdown 편집기",
    "placeholder": "Markdown을 입력하세요..."
  }
};

export default messages;
