import type { CustomThemeMessages } from "../zh-CN/custom-theme";

const messages: CustomThemeMessages = {};

export default messages;
