import type { ShellMessages } from "../zh-CN/shell";

const messages: ShellMessages = {
  "workspace": {
    "revealFailed": "「{{path}}」をフォルダーで表示できませんでした",
    "openWithSystemFailed": "「{{path}}」をシステムのアプリで開けませんでした"
  }
};

export default messages;
