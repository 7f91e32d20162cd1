import type { DocumentsMessages } from "../zh-CN/documents";

const messages: DocumentsMessages = {
  "untitled": "Untitled",
  "recovered": "Recovered document",
  "externalChanged": "The document was changed outside",
  "externalChangedDesc": "The file was changed outside the editor. Reload discards your current changes; Keep mine ignores the outside changes; Save as writes a new file.",
  "keepMine": "Keep mine",
  "saveAsNew": "Save as",
  "reloadExternal": "Reload",
  "diskUnreachable": "This file can no longer be read",
  "diskUnreachableDesc": "{{path}} cannot be read (it may have been renamed, moved or deleted). Your changes are still in the editor. Save them elsewhere, or create the document here again (the original file will not come back).",
  "createHere": "Create here",
  "exportingMarkdown": "Exporting Markdown…",
  "draftMirrorFailedTitle": "Drafts could not be kept safe",
  "draftMirrorFailedDesc": "The local recovery file could not be written, so quitting or reloading was cancelled. Check that the local data folder is writable, then try again.",
  "draftMirrorRetry": "Retry recovery",
  "draftMirrorRecovered": "The draft mirror works again; you can quit now",
  "openingFileByPath": "Opening file…",
  "fileNotOpenable": "Cannot open the file (missing or no access permission)",
  "imported": "Imported “{{title}}”",
  "locationOccupied": "This file is already linked to another document. Choose another location and save again.",
  "reloadFailedKeepContent": "Could not read the file on disk; your current text and draft are kept.",
  "exported": "Exported “{{title}}”",
  "exportFailed": "Export failed, please try again",
  "emptyClosedTitle": "No open documents",
  "loadingList": "Reading the document list…",
  "tabUnsaved": "Unsaved",
  "openDocuments": "Open documents",
  "recoveredDrafts": {
    "title": "Unsaved drafts from last time",
    "desc": "These documents had unsaved changes when the program last stopped. Restore them to keep editing and save.",
    "restore": "Restore",
  },
};

export default messages;
