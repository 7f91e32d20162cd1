// Texts of the "layout" namespace in simplified Chinese, the reference language:
// every other language holds exactly these keys.
const messages = {
  "sider": {
    "edgeExpand": "展开侧边栏",
    "edgeCollapse": "折叠侧边栏",
    "tabs": {
      "outline": "大纲",
      "cheatsheet": "Markdown 速查",
      "shortcuts": "快捷键"
    }
  },
  "errorBoundary": {
    "title": "页面加载失败",
    "unknownError": "发生了未知错误"
  },
  "menu": {
    "writingAidTypewriter": "打字机跟随",
    "writingAidFocus": "焦点模式"
  }
};

export type LayoutMessages = typeof messages;
export default messages;
