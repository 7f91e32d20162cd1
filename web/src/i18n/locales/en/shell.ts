import type { ShellMessages } from "../zh-CN/shell";

const messages: ShellMessages = {
  "workspace": {
    "revealFailed": "Could not show “{{path}}” in its folder",
    "openWithSystemFailed": "Could not open “{{path}}” with its system program"
  }
};

export default messages;
