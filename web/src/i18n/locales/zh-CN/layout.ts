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
    "about": "关于",
    "writingAidTypewriter": "打字机跟随",
    "writingAidFocus": "焦点模式"
  },
  "closeAsk": {
    "title": "关闭窗口",
    "desc": "关闭窗口时要做什么？此选择会记住，可在「设置 → 系统集成」中修改。",
    "remember": "记住我的选择",
    "tray": "最小化到托盘",
    "quit": "退出应用"
  },
  "update": {
    "toastTitle": "发现新版本 v{{version}}",
    "toastBody": "打开更新弹窗即可更新并重启",
    "toastAction": "查看更新",
    "buttonAvailable": "可更新 v{{version}}",
    "buttonDownloading": "更新中 {{percent}}%",
    "buttonDownloadingBytes": "更新中 {{mb}} MB",
    "buttonRestart": "重启更新",
    "buttonError": "更新出错",
    "dialogTitle": "应用更新",
    "newVersion": "发现新版本 v{{version}}",
    "currentVersion": "当前版本 v{{version}}",
    "notesTitle": "更新说明",
    "noNotes": "本次更新没有提供说明",
    "upToDate": "已是最新版本",
    "progress": "已下载 {{downloaded}} / {{total}} MB",
    "progressBytes": "已下载 {{downloaded}} MB",
    "downloadFailed": "下载更新失败",
    "installFailed": "安装失败",
    "checkFailed": "检查更新失败",
    "later": "稍后",
    "restart": "重启更新",
    "retry": "重试",
    "updateAndRestart": "更新并重启",
    "checking": "检查中…",
    "check": "检查更新",
    "offeredFile": "已校验的新版本已保存到 {{path}}，可用它替换程序文件。"
  },
  "about": {
    "fullName": "应用全称",
    "version": "版本",
    "updates": "软件更新",
    "edition": "应用形式",
    "desktop": "桌面版"
  }
};

export type LayoutMessages = typeof messages;
export default messages;
