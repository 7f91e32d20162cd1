// Texts of the "editor" namespace in simplified Chinese, the reference language:
// every other language holds exactly these keys. Filled by the features that use it.
const messages = {
  "core": {
    "perfReportSaved": "性能报告已写入：{{path}}",
    "perfReportFailed": "性能报告写入失败，详见控制台",
    "saveFailedShort": "保存失败",
    "ariaLabel": "Markdown 编辑器",
    "placeholder": "开始输入你的 Markdown..."
  }
};

export type EditorMessages = typeof messages;
export default messages;
