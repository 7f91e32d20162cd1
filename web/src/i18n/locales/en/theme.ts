import type { ThemeMessages } from "../zh-CN/theme";

const messages: ThemeMessages = {};

export default messages;
