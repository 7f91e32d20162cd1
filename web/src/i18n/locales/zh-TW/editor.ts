import type { EditorMessages } from "../zh-CN/editor";

const messages: EditorMessages = {
  "core": {
    "perfReportSaved": "效能報告已寫入：{{path}}",
    "perfReportFailed": "效能報告寫入失敗，詳見主控台",
    "saveFailedShort": "儲存失敗",
    "ariaLabel": "Markdown 編輯器",
    "placeholder": "開始輸入你的 Markdown..."
  }
};

export default messages;
