import type { ShellMessages } from "../zh-CN/shell";

const messages: ShellMessages = {};

export default messages;
