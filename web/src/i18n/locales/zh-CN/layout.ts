// Texts of the "layout" namespace in simplified Chinese, the reference language:
// every other language holds exactly these keys.
const messages = {
  "header": {
    "title": "ravloMD",
    "ariaLabel": "顶部导航",
    "openNavigation": "打开导航菜单",
    "collapseSider": "折叠侧边栏",
    "expandSider": "展开侧边栏",
    "themeSelect": "主题选择"
  },
  "sider": {
    "edgeExpand": "展开侧边栏",
    "edgeCollapse": "折叠侧边栏",
    "documentList": "文档列表",
    "editorSider": "编辑器侧边栏",
    "tabs": {
      "workspace": "工作区",
      "documents": "文档列表",
      "search": "搜索",
      "outline": "大纲",
      "cheatsheet": "Markdown 速查",
      "shortcuts": "快捷键",
      "theme": "主题快速设置",
      "frontmatter": "文档属性",
      "writingAid": "写作辅助",
      "resourceInfo": "资源信息"
    }
  },
  "activityBar": {
    "explorer": "资源管理器",
    "search": "搜索",
    "outline": "大纲",
    "help": "提示"
  },
  "contextMenu": {
    "refresh": "刷新页面",
    "backToTop": "返回顶部",
    "fullscreen": "全屏",
    "lightMode": "浅色模式",
    "darkMode": "深色模式",
    "exportAs": "导出为",
    "exportMarkdown": "导出为 Markdown",
    "exportHtml": "导出为单页 HTML",
    "menuBar": "顶部菜单栏",
    "tabBar": "标签条"
  },
  "statusBar": {
    "toggleLeftSider": "切换左侧栏",
    "toggleRightSider": "切换右侧栏",
    "toggleToolbar": "切换主工具栏"
  },
  "toolbar": {
    "loadDemo": "加载示例文档",
    "loadDemoConfirmTitle": "加载示例文档",
    "loadDemoConfirmContent": "加载示例文档会清空当前内容。继续？",
    "loadDemoOk": "加载",
    "wechatMenu": "微信公众号",
    "wechatDrafts": "公众号草稿箱"
  },
  "errorBoundary": {
    "title": "页面加载失败",
    "unknownError": "发生了未知错误"
  },
  "menu": {
    "writingAidTypewriter": "打字机跟随",
    "writingAidFocus": "焦点模式",
    "zenMode": "切换禅模式",
    "writingAidSettings": "写作辅助设置"
  },
  "backToTop": "回到顶部",
  "exportHtml": {
    "themeToggle": "切换亮色 / 暗色",
    "openToc": "打开目录",
    "tocTitle": "目录"
  }
};

export type LayoutMessages = typeof messages;
export default messages;
