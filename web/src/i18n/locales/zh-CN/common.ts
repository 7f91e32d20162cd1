// Texts of the "common" namespace in simplified Chinese, the reference language:
// every other language holds exactly these keys.
const messages = {
  "ok": "确认",
  "cancel": "取消",
  "close": "关闭",
  "retry": "重试",
  "edit": "编辑",
  "delete": "删除",
  "save": "保存",
  "loading": "正在加载...",
  "auto": "自动",
  "fullscreenFailed": "全屏切换失败",
  "time": {
    "justNow": "刚刚",
    "minutesAgo": "{{count}}分钟前",
    "hoursAgo": "{{count}}小时前",
    "daysAgo": "{{count}}天前",
  },
  "notFound": {
    "subtitle": "你访问的页面不存在",
    "backHome": "返回首页",
  },
  "action": {
    "openFolder": "打开所在文件夹",
    "openFolderFailed": "无法打开 {{path}}",
    "stillRunning": "{{label}}进行中，请稍候",
    "cancelling": "正在收尾…",
    "leaveBlockedTitle": "还有一件事正在写盘",
    "leaveBlockedDesc": "{{label}}尚未完成，请等待结束后再关闭，以免留下不完整的文件。",
  },
  "notice": {
    "title": "通知",
    "clear": "清除",
    "clearOne": "清除此条",
    "empty": "暂无通知",
  },
  "localeSwitcher": {
    "tooltip": "切换界面语言",
  },
};

export type CommonMessages = typeof messages;
export default messages;
