import type { LayoutMessages } from "../zh-CN/layout";

const messages: LayoutMessages = {
  "sider": {
    "edgeExpand": "展開側邊欄",
    "edgeCollapse": "摺疊側邊欄",
    "tabs": {
      "outline": "大綱",
      "cheatsheet": "Markdown 速查",
      "shortcuts": "快捷鍵"
    }
  },
  "errorBoundary": {
    "title": "頁面載入失敗",
    "unknownError": "發生了未知錯誤"
  },
  "menu": {
    "writingAidTypewriter": "打字機跟隨",
    "writingAidFocus": "焦點模式"
  }
};

export default messages;
