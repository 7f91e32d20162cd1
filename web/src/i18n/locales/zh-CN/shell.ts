// Texts of the "shell" namespace in simplified Chinese, the reference language:
// every other language holds exactly these keys. Filled by the features that use it.
const messages = {
  "workspace": {
    "revealFailed": "无法在文件夹中显示「{{path}}」",
    "openWithSystemFailed": "无法用系统程序打开「{{path}}」"
  }
};

export type ShellMessages = typeof messages;
export default messages;
