import type { LayoutMessages } from "../zh-CN/layout";

const messages: LayoutMessages = {
  "header": {
    "title": "ravloMD",
    "ariaLabel": "Top navigation",
    "openNavigation": "Open navigation menu",
    "collapseSider": "Collapse sidebar",
    "expandSider": "Expand sidebar",
    "themeSelect": "Theme selection"
  },
  "sider": {
    "edgeExpand": "Expand sidebar",
    "edgeCollapse": "Collapse sidebar",
    "documentList": "Document list",
    "editorSider": "Editor sidebar",
    "tabs": {
      "workspace": "Workspace",
      "documents": "Documents",
      "search": "Search",
      "outline": "Outline",
      "cheatsheet": "Markdown Cheatsheet",
      "shortcuts": "Shortcuts",
      "theme": "Theme",
      "frontmatter": "Document Properties",
      "writingAid": "Writing Assist",
      "resourceInfo": "Resource Info"
    }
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
    "loadDemoOk": "Load",
    "wechatMenu": "WeChat Official Account",
    "wechatDrafts": "Official Account drafts"
  },
  "errorBoundary": {
    "title": "Page failed to load",
    "unknownError": "An unknown error occurred"
  },
  "menu": {
    "writingAidTypewriter": "Typewriter Scrolling",
    "writingAidFocus": "Focus Mode",
    "zenMode": "Toggle Zen Mode",
    "writingAidSettings": "Writing Assist Settings"
  },
  "backToTop": "Back to top",
  "exportHtml": {
    "themeToggle": "Switch light / dark",
    "openToc": "Open table of contents",
    "tocTitle": "Contents"
  }
};

export default messages;
