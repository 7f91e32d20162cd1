import type { EditorMessages } from "../zh-CN/editor";

const messages: EditorMessages = {
  "core": {
    "perfReportSaved": "Performance report written to: {{path}}",
    "perfReportFailed": "Failed to write the performance report; see the console",
    "saveFailedShort": "Save failed",
    "ariaLabel": "Markdown editor",
    "placeholder": "Start typing your Markdown..."
  }
};

export default messages;
