import type { ShellMessages } from "../zh-CN/shell";

const messages: ShellMessages = {
  "workspace": {
    "revealFailed": "“{{path}}”을(를) 폴더에서 표시할 수 없습니다",
    "openWithSystemFailed": "“{{path}}”을(를) 시스템 프로그램으로 열 수 없습니다"
  }
};

export default messages;
