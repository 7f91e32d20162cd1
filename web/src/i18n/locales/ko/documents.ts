import type { DocumentsMessages } from "../zh-CN/documents";

const messages: DocumentsMessages = {};

export default messages;
