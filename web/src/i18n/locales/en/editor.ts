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
  "ai": {
    "vendor": {
      "deepseek": "DeepSeek",
      "moonshot": "Moonshot / Kimi",
      "zhipu": "Zhipu GLM",
      "qwen": "Qwen (compatible mode)",
      "openai": "OpenAI",
      "groq": "Groq",
      "anthropic": "Anthropic",
      "ollama": "Ollama (local)"
    },
    "corsHint": {
      "anthropic": "Needs the extra header anthropic-dangerous-direct-browser-access: true (added automatically).",
      "ollama": "Ollama refuses direct browser access by default: set the environment variable OLLAMA_ORIGINS=* and restart it."
    },
    "error": {
      "auth": "The API key is invalid or has expired.",
      "rate": "Rate limited (429). Please try again later.",
      "model": "The model does not exist, or the base URL is wrong (404).",
      "cors": "This endpoint does not allow direct browser access. For Ollama, set OLLAMA_ORIGINS=* and restart it.",
      "network": "The network request failed or timed out. Check your connection.",
      "aborted": "Cancelled (tokens already produced are still billed).",
      "server": "Server error (5xx). Please try again later.",
      "unknown": "The request failed. Retry or check the settings."
    },
    "action": {
      "polish": "AI Polish",
      "polishDesc": "Make the selected passage clearer and tighter without changing its meaning",
      "dialectize": "Convert to editor dialect",
      "dialectizeDesc": "Rewrite plain Markdown in this editor's own syntax",
      "expand": "Expand",
      "expandDesc": "Expand the selected passage with more detail and examples",
      "proseToTable": "Prose to table",
      "proseToTableDesc": "Turn the selected prose into a structured Markdown table",
      "tableToMermaid": "Table to diagram",
      "tableToMermaidDesc": "Turn the selected table into a Mermaid diagram (flowchart, sequence…)",
      "footnote": "Make footnote",
      "footnoteDesc": "Turn the selected text into a footnote reference with its definition",
      "continue": "Continue",
      "continueDesc": "Continue writing from the cursor in the same voice and style",
      "shorten": "Shorten",
      "shortenDesc": "Condense the selected passage, keeping its core meaning",
      "proofread": "Proofread",
      "proofreadDesc": "Fix grammar, spelling and punctuation without changing the meaning"
    },
    "toolbar": {
      "entry": "AI Assistant"
    },
    "contextMenu": {
      "root": "AI"
    },
    "panel": {
      "pickTitle": "Choose an action",
      "title": "AI Assistant",
      "tokens": "~{{count}} tokens used",
      "pickHint": "Choose an AI action (your custom actions appear here too).",
      "close": "Close",
      "notConfigured": "No AI service is configured yet. Choose a provider and enter an API key in Settings.",
      "noKey": "No API key yet. Enter one in Settings.",
      "keyringFailed": "Could not read the API key from the system keyring: {{detail}}",
      "originNotAdmitted": "This window may not connect to this service address yet. Reload the window and try again.",
      "streaming": "Generating…",
      "accept": "Accept",
      "retry": "Retry",
      "copy": "Copy",
      "cancel": "Cancel"
    },
    "redirect": {
      "title": "The text has changed: where should the answer go?",
      "desc": "Your selection differs from the one the request was made for, so it cannot be placed automatically.",
      "replaceCurrent": "Replace current selection",
      "insertAtCursor": "Insert at cursor"
    },
    "settings": {
      "vendor": "Provider",
      "custom": "Custom",
      "model": "Model",
      "modelPlaceholder": "Choose or type a model name",
      "fetchModels": "Fetch models",
      "apiKey": "API Key",
      "apiKeyPlaceholder": "Enter it, then click “Test connection”",
      "test": "Test connection",
      "testing": "Testing…",
      "testOk": "Connected",
      "reloadToConnect": "A new service address can be reached after the window reloads.",
      "reload": "Reload",
      "customForm": {
        "name": "Name",
        "baseURL": "Base URL",
        "protocol": "Protocol",
        "model": "Default model",
        "add": "Add",
        "delete": "Delete"
      }
    }
  }
};

export default messages;
