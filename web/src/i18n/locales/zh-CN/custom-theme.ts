// Texts of the "custom-theme" namespace in simplified Chinese, the reference language:
// every other language holds exactly these keys. Filled by the features that use it.
const messages = {};

export type CustomThemeMessages = typeof messages;
export default messages;
