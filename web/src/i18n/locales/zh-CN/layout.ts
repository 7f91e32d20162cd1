// Texts of the "layout" namespace in simplified Chinese, the reference language:
// every other language holds exactly these keys.
const messages = {
  "sider": {
    "edgeExpand": "展开侧边栏",
    "edgeCollapse": "折叠侧边栏",
    "tabs": {
      "outline": "大纲",
      "cheatsheet": "Markdown 速查",
      "shortcuts": "快捷键",
      "workspace": "工作区",
      "documents": "文档列表",
      "search": "搜索",
      "theme": "主题快速设置",
      "frontmatter": "文档属性",
      "writingAid": "写作辅助",
      "resourceInfo": "资源信息"
    },
    "documentList": "文档列表",
    "editorSider": "编辑器侧边栏",
    "writingAid": {
      "reset": "恢复默认数值",
      "dimStrengthHint": "其余内容的压暗浓度：0 为不压暗；拖动即时预览。",
      "dimStrengthMax": "数值过高会完全遮住其他内容；调低可恢复淡化效果。",
      "focusColor": "聚焦块底色",
      "focusStrength": "聚焦块深浅",
      "focusStrengthHint": "当前块的底色浓度：0 为透明，100 为实色；拖动即时预览。",
      "featherHint": "亮区边缘的过渡宽度：0 为硬边，60px 约两行文字。",
      "typewriterHint": "正在写的那一行始终停在同一个落点；多行段落只跟随光标行。",
      "anchorHint": "光标行在编辑区的垂直位置：10 靠上，50 居中，90 靠下；首行和末行也按此定位。"
    }
  },
  "errorBoundary": {
    "title": "页面加载失败",
    "unknownError": "发生了未知错误"
  },
  "menu": {
    "about": "关于",
    "writingAidTypewriter": "打字机跟随",
    "writingAidFocus": "焦点模式",
    "zenMode": "切换禅模式",
    "writingAidSettings": "写作辅助设置",
    "file": "文件",
    "new": "新建",
    "save": "保存",
    "closeAllDocuments": "关闭全部文档",
    "import": "导入",
    "export": "导出",
    "exportPdf": "导出为 PDF",
    "exportPdfPlain": "导出为 PDF（白底省墨）",
    "edit": "编辑",
    "copy": "复制",
    "copyPlainText": "纯文本",
    "copyMarkdown": "Markdown 格式",
    "copying": "正在复制…",
    "paste": "粘贴",
    "clear": "清空",
    "find": "查找",
    "replace": "替换",
    "insert": "插入",
    "chart": "图表",
    "view": "查看",
    "writingAid": "写作辅助",
    "help": "帮助",
    "appreciate": "赞赏",
    "feedback": "反馈"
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
  },
  "header": {
    "title": "ravloMD",
    "ariaLabel": "顶部导航",
    "openNavigation": "打开导航菜单",
    "collapseSider": "折叠侧边栏",
    "expandSider": "展开侧边栏",
    "themeSelect": "主题选择"
  },
  "activityBar": {
    "explorer": "资源管理器",
    "search": "搜索",
    "outline": "大纲",
    "help": "提示",
    "ariaLabel": "活动栏",
    "settings": "设置"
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
    "toggleToolbar": "切换主工具栏",
    "ariaLabel": "状态栏",
    "words": "字数",
    "chineseChars": "汉字",
    "chars": "字符",
    "backToEditor": "返回编辑",
    "mediaDock": "最小化素材",
    "mediaDockTitle": "正在工作的素材",
    "mediaDockRestore": "还原",
    "mediaDockDestroy": "销毁",
    "zenMode": "禅模式",
    "exitZenMode": "退出禅模式",
    "fullscreen": "全屏",
    "exitFullscreen": "退出全屏",
    "more": "更多显示选项",
    "saving": "保存中…",
    "unsaved": "未保存",
    "unsavedHint": "有未保存的改动，点击立即保存（Ctrl+S）",
    "saveRetryHint": "点击重试保存",
    "markdownSource": "Markdown 源码",
    "markdownSourceTip": "显示 Markdown 源码（只读）"
  },
  "toolbar": {
    "loadDemo": "加载示例文档",
    "loadDemoConfirmTitle": "加载示例文档",
    "loadDemoConfirmContent": "加载示例文档会清空当前内容。继续？",
    "loadDemoOk": "加载",
    "wechatMenu": "微信公众号",
    "wechatDrafts": "公众号草稿箱",
    "copyWechat": "复制为公众号格式内容",
    "publishWechat": "发布到公众号草稿箱",
    "wechatMaterials": "公众号图片素材库",
    "wechatSettings": "公众号配置",
    "wechatMpSite": "公众号平台",
    "wechatDevSite": "微信开发者平台",
    "yamlHide": "隐藏文档属性",
    "yamlShow": "显示文档属性",
    "yamlAdd": "添加文档属性",
    "closeDocument": "关闭当前文档",
    "undo": "撤销",
    "redo": "重做",
    "copyHtml": "复制为内联样式 HTML",
    "image": "图片",
    "formula": "数学公式",
    "table": "表格",
    "linkFootnotesAdd": "为所有链接添加脚注",
    "cmdUnavailable": "当前位置不支持此操作"
  },
  "backToTop": "回到顶部",
  "exportHtml": {
    "themeToggle": "切换亮色 / 暗色",
    "openToc": "打开目录",
    "tocTitle": "目录"
  },
  "theme": {
    "switchToLight": "切换亮色模式",
    "switchToDark": "切换暗色模式"
  },
  "settings": {
    "title": "设置"
  },
  "siteNav": {
    "theme": "自定义主题"
  }
};

export type LayoutMessages = typeof messages;
export default messages;
