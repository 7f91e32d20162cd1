import type { ShellMessages } from "../zh-CN/shell";

const messages: ShellMessages = {
  "workspace": {
    "revealFailed": "無法在資料夾中顯示「{{path}}」",
    "openWithSystemFailed": "無法用系統程式開啟「{{path}}」"
  }
};

export default messages;
