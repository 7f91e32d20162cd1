import type { EditorMessages } from "../zh-CN/editor";

const messages: EditorMessages = {
  "core": {
    "perfReportSaved": "パフォーマンスレポートを書き出しました：{{path}}",
    "perfReportFailed": "パフォーマンスレポートの書き出しに失敗しました。コンソールをご確認ください",
    "saveFailedShort": "保存に失敗しました",
    "ariaLabel": "Markdown エディター",
    "placeholder": "Markdown を入力してください..."
  }
};

export default messages;
