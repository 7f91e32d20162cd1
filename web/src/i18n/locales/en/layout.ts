import type { LayoutMessages } from "../zh-CN/layout";

const messages: LayoutMessages = {
  "sider": {
    "edgeExpand": "Expand sidebar",
    "edgeCollapse": "Collapse sidebar",
    "tabs": {
      "outline": "Outline",
      "cheatsheet": "Markdown Cheatsheet",
      "shortcuts": "Shortcuts"
    }
  },
  "errorBoundary": {
    "title": "Page failed to load",
    "unknownError": "An unknown error occurred"
  },
  "menu": {
    "writingAidTypewriter": "Typewriter Scrolling",
    "writingAidFocus": "Focus Mode"
  }
};

export default messages;
