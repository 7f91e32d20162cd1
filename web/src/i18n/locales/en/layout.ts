import type { LayoutMessages } from "../zh-CN/layout";

const messages: LayoutMessages = {
  "sider": {
    "edgeExpand": "Expand sidebar",
    "edgeCollapse": "Collapse sidebar",
    "tabs": {
      "outline": "Outline",
      "cheatsheet": "Markdown Cheatsheet",
      "shortcuts": "Shortcuts",
      "workspace": "Workspace",
      "documents": "Documents",
      "search": "Search",
      "theme": "Theme",
      "frontmatter": "Document Properties",
      "writingAid": "Writing Assist",
      "resourceInfo": "Resource Info"
    },
    "documentList": "Document list",
    "editorSider": "Editor sidebar",
    "writingAid": {
      "reset": "Restore defaults",
      "dimStrengthHint": "How strongly the rest is dimmed: 0 is none; drag to preview.",
      "dimStrengthMax": "Too high hides everything else; lower it to bring back the fade.",
      "focusColor": "Focus block tint",
      "focusStrength": "Focus tint strength",
      "focusStrengthHint": "Tint behind the current blocks: 0 is transparent, 100 solid; drag to preview.",
      "featherHint": "Width of the fade at the lit edges: 0 is a hard edge, 60px is about two lines.",
      "typewriterHint": "The line being written stays at the same height; long paragraphs follow only the caret line.",
      "anchorHint": "Height of the caret line in the editing area: 10 near the top, 50 centred, 90 near the bottom; first and last lines too."
    }
  },
  "errorBoundary": {
    "title": "Page failed to load",
    "unknownError": "An unknown error occurred"
  },
  "menu": {
    "about": "About",
    "writingAidTypewriter": "Typewriter Scrolling",
    "writingAidFocus": "Focus Mode",
    "zenMode": "Toggle Zen Mode",
    "writingAidSettings": "Writing Assist Settings",
    "file": "File",
    "new": "New",
    "save": "Save",
    "closeAllDocuments": "Close All Documents",
    "import": "Import",
    "export": "Export",
    "exportPdf": "Export as PDF",
    "exportPdfPlain": "Export as PDF (plain white, saves ink)",
    "edit": "Edit",
    "copy": "Copy",
    "copyPlainText": "Plain text",
    "copyMarkdown": "Markdown format",
    "copying": "Copying…",
    "paste": "Paste",
    "clear": "Clear",
    "find": "Find",
    "replace": "Replace",
    "insert": "Insert",
    "chart": "Chart",
    "view": "View",
    "writingAid": "Writing Assist",
    "help": "Help",
    "appreciate": "Sponsor",
    "feedback": "Feedback"
  },
  "closeAsk": {
    "title": "Close window",
    "desc": "What should closing the window do? Your choice is remembered and can be changed in Settings → System integration.",
    "remember": "Remember my choice",
    "tray": "Minimize to tray",
    "quit": "Quit the app"
  },
  "update": {
    "toastTitle": "New version v{{version}} available",
    "toastBody": "Open the update dialog to update and restart",
    "toastAction": "View update",
    "buttonAvailable": "Update to v{{version}}",
    "buttonDownloading": "Updating {{percent}}%",
    "buttonDownloadingBytes": "Updating {{mb}} MB",
    "buttonRestart": "Restart to update",
    "buttonError": "Update error",
    "dialogTitle": "App update",
    "newVersion": "New version v{{version}}",
    "currentVersion": "Current version v{{version}}",
    "notesTitle": "Release notes",
    "noNotes": "This update comes without notes",
    "upToDate": "You're up to date",
    "progress": "Downloaded {{downloaded}} / {{total}} MB",
    "progressBytes": "Downloaded {{downloaded}} MB",
    "downloadFailed": "Downloading the update failed",
    "installFailed": "Installation failed",
    "checkFailed": "Checking for updates failed",
    "later": "Later",
    "restart": "Restart to update",
    "retry": "Retry",
    "updateAndRestart": "Update and restart",
    "checking": "Checking…",
    "check": "Check for updates",
    "offeredFile": "The verified new version was saved to {{path}}; replace the program file with it."
  },
  "about": {
    "fullName": "Full name",
    "version": "Version",
    "updates": "Software update",
    "edition": "Edition",
    "desktop": "Desktop"
  },
  "header": {
    "title": "ravloMD",
    "ariaLabel": "Top navigation",
    "openNavigation": "Open navigation menu",
    "collapseSider": "Collapse sidebar",
    "expandSider": "Expand sidebar",
    "themeSelect": "Theme selection"
  },
  "activityBar": {
    "explorer": "Explorer",
    "search": "Search",
    "outline": "Outline",
    "help": "Help",
    "ariaLabel": "Activity bar",
    "settings": "Settings"
  },
  "contextMenu": {
    "refresh": "Refresh page",
    "backToTop": "Back to top",
    "fullscreen": "Fullscreen",
    "lightMode": "Light mode",
    "darkMode": "Dark mode",
    "exportAs": "Export as",
    "exportMarkdown": "Export as Markdown",
    "exportHtml": "Export as Single-Page HTML",
    "menuBar": "Top bar",
    "tabBar": "Tab bar"
  },
  "statusBar": {
    "toggleLeftSider": "Toggle left sidebar",
    "toggleRightSider": "Toggle right sidebar",
    "toggleToolbar": "Toggle main toolbar",
    "ariaLabel": "Status bar",
    "words": "Words",
    "chineseChars": "CJK chars",
    "chars": "Characters",
    "backToEditor": "Back to editing",
    "mediaDock": "Minimized media",
    "mediaDockTitle": "Active media",
    "mediaDockRestore": "Restore",
    "mediaDockDestroy": "Close",
    "zenMode": "Zen mode",
    "exitZenMode": "Exit zen mode",
    "fullscreen": "Fullscreen",
    "exitFullscreen": "Exit fullscreen",
    "more": "More display options",
    "saving": "Saving…",
    "unsaved": "Unsaved",
    "unsavedHint": "You have unsaved changes. Click to save now (Ctrl+S)",
    "saveRetryHint": "Click to retry saving",
    "markdownSource": "Markdown Source",
    "markdownSourceTip": "Show Markdown source (read-only)"
  },
  "toolbar": {
    "loadDemo": "Load sample document",
    "loadDemoConfirmTitle": "Load sample document",
    "loadDemoConfirmContent": "Loading the sample document clears the current content. Continue?",
    "loadDemoOk": "Load",
    "wechatMenu": "WeChat Official Account",
    "wechatDrafts": "Official Account drafts",
    "copyWechat": "Copy in Official Account format",
    "publishWechat": "Publish to Official Account drafts",
    "wechatMaterials": "Official Account image library",
    "wechatSettings": "Official Account settings",
    "wechatMpSite": "Official Account platform",
    "wechatDevSite": "WeChat developer platform",
    "yamlHide": "Hide document properties",
    "yamlShow": "Show document properties",
    "yamlAdd": "Add document properties",
    "closeDocument": "Close current document",
    "undo": "Undo",
    "redo": "Redo",
    "copyHtml": "Copy as inline-styled HTML",
    "image": "Image",
    "formula": "Math formula",
    "table": "Table",
    "linkFootnotesAdd": "Add footnotes for all links",
    "cmdUnavailable": "This action is not available at the current position"
  },
  "backToTop": "Back to top",
  "exportHtml": {
    "themeToggle": "Switch light / dark",
    "openToc": "Open table of contents",
    "tocTitle": "Contents"
  },
  "theme": {
    "switchToLight": "Switch to Light mode",
    "switchToDark": "Switch to Dark mode"
  },
  "settings": {
    "title": "Settings"
  },
  "siteNav": {
    "theme": "Custom Theme"
  }
};

export default messages;
