import type { EditorMessages } from "../zh-CN/editor";

const messages: EditorMessages = {};

export default messages;
