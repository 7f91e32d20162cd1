import type { EditorMessages } from "../zh-CN/editor";

const messages: EditorMessages = {
  "core": {
    "perfReportSaved": "效能報告已寫入：{{path}}",
    "perfReportFailed": "效能報告寫入失敗，詳見主控台"
  }
};

export default messages;
