import type { EditorMessages } from "../zh-CN/editor";

const messages: EditorMessages = {
  "core": {
    "perfReportSaved": "Performance report written to: {{path}}",
    "perfReportFailed": "Failed to write the performance report; see the console",
    "saveFailedShort": "Save failed",
    "ariaLabel": "Markdown editor",
    "placeholder": "Start typing your Markdown...",
    "linkDefaultText": "link",
    "persistGateTitle": "Save safety warning",
    "persistGateUnavailable": "The content safety check could not finish, so this save cannot be confirmed as reliable. You can keep editing, but export a backup soon.",
    "persistGateRolledBack": "The content just saved could not be read back correctly. It was rolled back to the previous version and writing is paused so the document is not damaged further. Export a backup of the original first.",
    "persistGateNoRollback": "The content just saved could not be read back correctly, and rolling back to the previous version failed (there may be no previous version, or another tab is changing this document). Writing is paused to prevent further damage; export the current content now.",
    "autoSaveFailed": "Save failed; your changes are not saved yet. Check the free space, or export a backup of the document first.",
    "exportToBackup": "Export backup",
    "persistGateBanner": "The content just saved could not be read back correctly (the structure you see may be damaged). It was rolled back to the previous version and writing is paused. Export a backup before deciding what to do.",
    "parseFallback": "The document could not be parsed and was opened as an empty document. The original is still stored in full and will not be overwritten. Export the original as a backup before deciding what to do.",
    "parseFallbackExport": "Export original",
    "parseFallbackDownloadPrevious": "Download previous version",
    "previousVersionSuffix": " (previous version)",
    "noPreviousVersion": "There is no previous version to restore",
    "parseFallbackDiscard": "Discard original",
    "parseFallbackDiscardTitle": "Discard the original?",
    "parseFallbackDiscardDesc": "After discarding, the content of this degraded view replaces the original, and this cannot be undone. Export the original first.",
    "parseFallbackDiscardOk": "Discard and keep editing",
    "parseFallbackDiscardCancel": "Cancel",
    "parseFallbackUntitled": "Untitled document",
    "initFailed": "The editor failed to start",
    "reloadPage": "Reload page",
    "pluginRuntimeFailedTitle": "Some editor features did not start",
    "pluginRuntimeFailed": "Some editor extensions failed to start; their syntax may not be saved correctly. Export a backup first.",
    "contentDegradedTitle": "The inserted content may have lost formatting",
    "contentDegraded": "The inserted content could not be parsed completely; some formatting may be lost. Please check and try again.",
    "serializeFailedTitle": "This change was not saved",
    "serializeFailed": "The content could not be written as Markdown, so this change was not saved (the document's stored content is unaffected). Undo the last edit, or export a backup first."
  },
  "clipboard": {
    "copyingMarkdown": "Copying as Markdown…",
    "copyingPlain": "Copying as plain text…",
    "copiedMarkdown": "Copied as Markdown",
    "copiedPlain": "Copied as plain text",
    "copyFailed": "Copy failed, please try again",
    "tocExternalAnchorHint": "Table of contents copied. Pasted into another page, its links only jump to headings that have anchors there; for a table of contents that jumps, use “Copy as inline-style HTML”."
  },
  "contextMenu": {
    "clipboardReadFailed": "Could not read the clipboard, please check the permission",
    "convertAutolinkToLink": "Make an explicit link"
  },
  "blockHandle": {
    "tip": "Click to open the menu, drag to move",
    "insertAbove": "Insert paragraph above",
    "insertBelow": "Insert paragraph below",
    "moveUp": "Move up",
    "moveDown": "Move down",
    "duplicate": "Duplicate",
    "copyMarkdown": "Copy as Markdown",
    "convertTo": "Turn into",
    "convertToParagraph": "Paragraph",
    "convertToHeading": "Heading",
    "convertToBlockquote": "Quote",
    "convertToCodeBlock": "Code block",
    "convertToBulletList": "Bulleted list",
    "convertToOrderedList": "Numbered list",
    "convertToTaskList": "Task list",
    "delete": "Delete"
  },
  "entryDrop": {
    "foldersOnly": "Folders cannot be referenced in the text. Choose documents or attachments.",
    "outsideBody": "This is not a place in the text; drop the entries between words."
  },
  "reference": {
    "anchorNotFound": "No heading matches this anchor",
    "targetMissing": "The link target does not exist: {{path}}",
    "executableBlocked": "This reference points to an executable file; the editor will not start it for you: {{path}}",
    "openFailed": "Cannot open this location: {{path}}",
    "desktopOnly": "Relative links work only for files opened in the desktop program",
    "blocked": "This reference uses an unsupported scheme and was blocked by the security policy"
  },
  "linkTooltip": {
    "copyLink": "Copy link",
    "copied": "Link copied",
    "urlPlaceholder": "Enter a link address..."
  },
  "copyHtml": {
    "copied": "Copied as inline-style HTML"
  },
  "copyWechat": {
    "copied": "Copied. Paste it in the Official Account editor"
  },
  "inlineHtml": {
    "copying": "Copying as inline-style HTML…",
    "failed": "Copy failed. Please try again",
    "notReady": "The editor is not ready yet",
    "empty": "The editor is empty; there is nothing to copy",
    "extractEmpty": "The extraction came out empty"
  }
};

export default messages;
