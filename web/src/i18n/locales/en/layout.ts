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
    "editorSider": "Editor sidebar"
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
    "writingAidSettings": "Writing Assist Settings"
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
    "help": "Help"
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
    "toggleToolbar": "Toggle main toolbar"
  },
  "toolbar": {
    "loadDemo": "Load sample document",
    "loadDemoConfirmTitle": "Load sample document",
    "loadDemoConfirmContent": "Loading the sample document clears the current content. Continue?",
    "loadDemoOk": "Load"
  },
  "backToTop": "Back to top",
  "exportHtml": {
    "themeToggle": "Switch light / dark",
    "openToc": "Open table of contents",
    "tocTitle": "Contents"
  }
};

export default messages;
