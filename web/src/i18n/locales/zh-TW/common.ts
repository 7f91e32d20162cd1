import type { CommonMessages } from "../zh-CN/common";

const messages: CommonMessages = {
  "ok": "確認",
  "cancel": "取消",
  "close": "關閉",
  "retry": "重試",
  "edit": "編輯",
  "delete": "刪除",
  "save": "儲存",
  "loading": "正在載入...",
  "auto": "自動",
  "fullscreenFailed": "全螢幕切換失敗",
  "time": {
    "justNow": "剛剛",
    "minutesAgo": "{{count}}分鐘前",
    "hoursAgo": "{{count}}小時前",
    "daysAgo": "{{count}}天前",
  },
  "notFound": {
    "subtitle": "你造訪的頁面不存在",
    "backHome": "返回首頁",
  },
  "action": {
    "openFolder": "打開所在資料夾",
    "openFolderFailed": "無法開啟 {{path}}",
    "stillRunning": "{{label}}進行中，請稍候",
    "cancelling": "正在收尾…",
    "leaveBlockedTitle": "還有一件事正在寫入磁碟",
    "leaveBlockedDesc": "{{label}}尚未完成，請等待結束後再關閉，以免留下不完整的檔案。",
  },
  "notice": {
    "title": "通知",
    "clear": "清除",
    "clearOne": "清除此條",
    "empty": "暫無通知",
  },
  "localeSwitcher": {
    "tooltip": "切換介面語言",
  },
};

export default messages;
