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
  "toolbar": {
    "undo": "Undo",
    "redo": "Redo",
    "clearFormat": "Clear formatting",
    "heading": "Heading",
    "insertParagraph": "Insert paragraph",
    "bold": "Bold",
    "italic": "Italic",
    "strikethrough": "Strikethrough",
    "inlineCode": "Inline code",
    "highlight": "Highlight",
    "link": "Link",
    "superscript": "Superscript",
    "subscript": "Subscript",
    "underline": "Underline",
    "quote": "Quote",
    "codeBlock": "Code block",
    "ul": "Bulleted list",
    "ol": "Numbered list",
    "dividerLine": "Divider",
    "taskList": "Task list",
    "table": "Table",
    "image": "Image",
    "formula": "Math formula",
    "mermaid": "Mermaid diagram",
    "emoji": "Emoji",
    "footnote": "Footnote",
    "linkFootnotesRemove": "Remove link footnotes",
    "linkFootnotesAdd": "Add footnotes to all links",
    "closeDocument": "Close this document",
    "cmdUnavailable": "This action is not available here"
  },
  "sider": {
    "toc": {
      "insert": "Insert TOC",
      "insertTip": "Insert a table of contents block into the document",
      "remove": "Remove TOC",
      "removeTip": "Remove the table of contents block from the document",
      "export": "Export with document"
    },
    "outlineEmpty": "The outline appears once you add headings"
  },
  "table": {
    "rowOps": "Row actions",
    "colOps": "Column actions",
    "tableOps": "Table actions",
    "insertRowAbove": "Insert row above",
    "insertRowBelow": "Insert row below",
    "deleteRow": "Delete row",
    "alignLeft": "Align left",
    "alignCenter": "Align center",
    "alignRight": "Align right",
    "insertColLeft": "Insert column left",
    "insertColRight": "Insert column right",
    "deleteCol": "Delete column",
    "clearAll": "Clear all",
    "copyTable": "Copy table",
    "cutTable": "Cut table",
    "deleteTable": "Delete table",
    "copiedTable": "Table copied",
    "cutTableDone": "Table cut"
  },
  "blockHandle": {
    "moveUp": "Move up",
    "moveDown": "Move down"
  },
  "clipboard": {
    "copying": "Copying…",
    "copyFailed": "Copy failed, please try again",
    "tocExternalAnchorHint": "Table of contents copied. Pasted into another page, its links only work where the headings have anchors; for working links use “Copy as inline-styled HTML”.",
    "copyingPlain": "Copying as plain text…",
    "copiedPlain": "Copied as plain text",
    "copyingMarkdown": "Copying as Markdown…",
    "copiedMarkdown": "Copied as Markdown"
  },
  "footnote": {
    "empty": "(empty)",
    "refLabel": "Footnote",
    "deleteTooltip": "Delete footnote",
    "contentPlaceholder": "Footnote text...",
    "locateToBottom": "Go to the notes",
    "locateToBody": "Go to the text",
    "titleLabel": "Notes title",
    "close": "Close",
    "titlePlaceholder": "Title of the notes section",
    "reset": "Reset",
    "resetTitle": "Restore the default title",
    "invalidTitle": "Invalid title; the default is used"
  },
  "alert": {
    "default": "Default",
    "defaultTitle": "Plain quote",
    "note": "Note",
    "tip": "Tip",
    "important": "Important",
    "warning": "Warning",
    "caution": "Caution",
    "hide": "Hide",
    "hideTitle": "Hide title",
    "show": "Show",
    "showTitle": "Show title",
    "titleLabel": "Title:",
    "resetDefault": "Restore default"
  },
  "find": {
    "placeholder": "Find",
    "prev": "Previous",
    "next": "Next",
    "caseSensitive": "Match case",
    "wholeWord": "Whole word",
    "replaceLabel": "Replace",
    "toggleReplace": "Show or hide replace",
    "close": "Close find",
    "replacePlaceholder": "Replace with",
    "replace": "Replace",
    "replaceAll": "Replace all"
  },
  "selectionToolbar": {
    "bold": "Bold",
    "italic": "Italic",
    "strike": "Strikethrough",
    "code": "Inline code",
    "highlight": "Highlight",
    "link": "Link",
    "underline": "Underline",
    "sup": "Superscript",
    "sub": "Subscript",
    "clearFormat": "Clear formatting"
  },
  "contextMenu": {
    "copy": "Copy",
    "cut": "Cut",
    "paste": "Paste",
    "cutDone": "Cut",
    "copied": "Copied",
    "copyAs": "Copy as",
    "copyAsMarkdown": "Copy as Markdown",
    "copyAsPlain": "Copy as plain text",
    "pasted": "Pasted",
    "clipboardReadFailed": "Could not read the clipboard; please check the permission",
    "pasteAsPlain": "Paste as plain text",
    "pasteAsPlainDone": "Pasted as plain text",
    "selectAll": "Select all",
    "undo": "Undo",
    "redo": "Redo",
    "convert": "Turn into",
    "heading": "Heading",
    "blockquote": "Quote",
    "codeBlock": "Code block",
    "paragraph": "Paragraph",
    "bulletList": "Bulleted list",
    "orderedList": "Numbered list",
    "taskList": "Task list",
    "insertLink": "Insert link",
    "insert": "Insert",
    "insertFootnote": "Insert footnote",
    "insertEmoji": "Insert emoji",
    "insertInlineMath": "Insert inline formula",
    "insertDisplayMath": "Insert display formula",
    "insertMermaid": "Insert Mermaid diagram",
    "indent": "Indent",
    "dedent": "Outdent",
    "table": "Table",
    "insertImage": "Insert image",
    "insertDivider": "Insert divider"
  },
  "autocomplete": {
    "italic": "Italic",
    "bold": "Bold",
    "boldItalic": "Bold italic",
    "bulletList": "Bulleted list",
    "taskList": "Task list",
    "divider": "Divider",
    "h1": "Heading 1",
    "h2": "Heading 2",
    "h3": "Heading 3",
    "h4": "Heading 4",
    "h5": "Heading 5",
    "h6": "Heading 6",
    "paragraphClear": "Paragraph (clear heading)",
    "blockquote": "Quote",
    "inlineCode": "Inline code",
    "codeBlock": "Code block",
    "link": "Link",
    "strikethrough": "Strikethrough",
    "table": "Table",
    "sup": "Superscript",
    "sub": "Subscript",
    "underline": "Underline",
    "highlight": "Highlight",
    "emoji": "Emoji"
  },
  "slash": {
    "paragraph": {
      "label": "Paragraph",
      "description": "Plain text, heading cleared"
    },
    "heading1": {
      "label": "Heading 1",
      "description": "The largest heading"
    },
    "heading2": {
      "label": "Heading 2",
      "description": "A large heading"
    },
    "heading3": {
      "label": "Heading 3",
      "description": "A medium heading"
    },
    "heading4": {
      "label": "Heading 4",
      "description": "A small heading"
    },
    "heading5": {
      "label": "Heading 5",
      "description": "A very small heading"
    },
    "heading6": {
      "label": "Heading 6",
      "description": "The smallest heading"
    },
    "bulletList": {
      "label": "Bulleted list",
      "description": "A list with bullets"
    },
    "orderedList": {
      "label": "Numbered list",
      "description": "A list with numbers"
    },
    "taskList": {
      "label": "Task list",
      "description": "A list with check boxes"
    },
    "blockquote": {
      "label": "Quote",
      "description": "Quote someone"
    },
    "codeBlock": {
      "label": "Code block",
      "description": "Insert a code snippet"
    },
    "divider": {
      "label": "Divider",
      "description": "A horizontal rule"
    },
    "table": {
      "label": "Table",
      "description": "Insert a 3×3 table"
    },
    "image": {
      "label": "Image",
      "description": "Insert an image"
    },
    "footnote": {
      "label": "Footnote",
      "description": "Insert a footnote reference"
    },
    "inlineMath": {
      "label": "Inline formula",
      "description": "Insert an inline formula $...$"
    },
    "displayMath": {
      "label": "Display formula",
      "description": "Insert a display formula $$...$$"
    },
    "mermaid": {
      "label": "Mermaid diagram",
      "description": "Insert a Mermaid diagram"
    },
    "toc": {
      "label": "Table of contents",
      "description": "Insert the document's table of contents"
    },
    "emoji": {
      "label": "Emoji",
      "description": "Insert an emoji"
    },
    "link": {
      "label": "Link",
      "description": "Insert a hyperlink"
    },
    "bold": {
      "label": "Bold",
      "description": "Bold text"
    },
    "italic": {
      "label": "Italic",
      "description": "Slanted text"
    },
    "strike": {
      "label": "Strikethrough",
      "description": "Text with a line through it"
    },
    "code": {
      "label": "Inline code",
      "description": "Text styled as code"
    },
    "sup": {
      "label": "Superscript",
      "description": "Raised text"
    },
    "sub": {
      "label": "Subscript",
      "description": "Lowered text"
    },
    "highlight": {
      "label": "Highlight",
      "description": "Highlighted text"
    },
    "indentList": {
      "label": "Indent",
      "description": "Indent the list item one level"
    },
    "dedentList": {
      "label": "Outdent",
      "description": "Outdent the list item one level"
    },
    "empty": "No matching command",
    "category": {
      "indent": "Indent",
      "heading": "Headings",
      "format": "Text format",
      "list": "Lists",
      "insert": "Insert",
      "ai": "AI",
      "other": "Other"
    },
    "footer": {
      "navigate": "Navigate",
      "move": "Move",
      "select": "Select",
      "close": "Close"
    }
  },
  "emoji": {
    "searchPlaceholder": "Search emoji...",
    "searchResults": "Results ({{count}})",
    "recent": "📌 Recently used",
    "clearRecent": "Clear",
    "empty": "😕 No matching emoji",
    "category": {
      "smileys": "Smileys & emotion",
      "people": "Gestures & people",
      "hearts": "Hearts & romance",
      "animals": "Animals & nature",
      "food": "Food & drink",
      "activities": "Activities & sports",
      "objects": "Objects & tools",
      "symbols": "Symbols & signs"
    }
  },
  "markdownSource": {
    "loading": "Reading the text…",
    "title": "Markdown source",
    "copy": "Copy source",
    "copied": "Source copied",
    "wrap": "Wrap lines",
    "close": "Close source view"
  },
  "cheatsheet": {
    "title": "Markdown cheat sheet",
    "syntaxTitle": "Syntax",
    "group": {
      "basic": "Basics",
      "list": "Lists",
      "block": "Blocks",
      "extend": "Extensions"
    },
    "syntax": {
      "heading": "# Heading",
      "bold": "**bold**",
      "italic": "*italic*",
      "link": "[text](url)",
      "code": "`code`",
      "strike": "~~strike~~",
      "highlight": "==highlight==",
      "sup": "<sup>sup</sup>",
      "sub": "<sub>sub</sub>",
      "ul": "- item",
      "ol": "1. item",
      "task": "- [ ] task",
      "quote": "> quote",
      "codeblock": "``` language",
      "divider": "---",
      "image": "![alt](url)",
      "footnote": "[^1]"
    },
    "items": {
      "heading": "Headings level 1 to 6",
      "bold": "Bold text",
      "italic": "Italic text",
      "link": "Hyperlink",
      "code": "Inline code",
      "strike": "Struck-through text",
      "highlight": "Highlighted text",
      "sup": "Superscript",
      "sub": "Subscript",
      "ul": "Bulleted list",
      "ol": "Numbered list",
      "task": "Task list",
      "quote": "Quote",
      "codeblock": "Fenced code block",
      "divider": "Divider",
      "image": "Image",
      "footnote": "Footnote reference"
    },
    "autocompleteTitle": "Format completion",
    "acBlockBadge": "Block item: only at the start of a line",
    "acSpecialBadge": "Special trigger: opens its own picker (not the format menu)",
    "autocompleteHint": "Type one of these characters to open the format menu: ⚡ block items only at the start of a line, inline items anywhere in the text, nothing inside code blocks.",
    "hint": "Right-click an empty spot of the page to show or hide this panel",
    "shortcutsTitle": "Keyboard shortcuts",
    "shortcutGroup": {
      "edit": "Getting around & editing",
      "inline": "Inline format",
      "block": "Block format",
      "find": "Find & copy",
      "insert": "Insert",
      "writing": "Writing aids"
    },
    "shortcut": {
      "slash": "Slash commands: insert tables, diagrams, images, formulas and other blocks",
      "save": "Save the document",
      "undo": "Undo",
      "redo": "Redo",
      "selectAll": "Select everything in the editor",
      "softbreak": "Soft line break (no new paragraph)",
      "insertParagraph": "New paragraph after a list, quote or table",
      "tab": "Indent: code block or list",
      "shiftTab": "Outdent: code block or list",
      "bold": "Bold text",
      "italic": "Italic text",
      "code": "Inline code",
      "strike": "Strikethrough",
      "underline": "Underline",
      "highlight": "Highlight",
      "sup": "Superscript",
      "sub": "Subscript",
      "link": "Insert or edit a link",
      "heading": "Headings H1–H6",
      "bulletList": "Bulleted list",
      "orderedList": "Numbered list",
      "blockquote": "Quote",
      "codeblock": "Code block",
      "divider": "Divider",
      "table": "Insert table",
      "find": "Find / replace",
      "findNext": "Find next",
      "findPrev": "Find previous",
      "copyMarkdown": "Copy as Markdown",
      "copyPlainText": "Copy as plain text",
      "pastePlainText": "Paste as plain text",
      "image": "Insert image",
      "mathInline": "Inline formula",
      "mathDisplay": "Display formula",
      "mermaid": "Insert diagram (Mermaid)",
      "footnote": "Insert footnote",
      "focusMode": "Focus mode: the current block stands out, the rest fades.",
      "typewriterFollow": "Typewriter follow: the caret line stays in one place (adjustable in the right panel)"
    }
  }
};

export default messages;
