import type { CommonMessages } from "../zh-CN/common";

const messages: CommonMessages = {
  "ok": "確認",
  "cancel": "キャンセル",
  "close": "閉じる",
  "retry": "再試行",
  "edit": "編集",
  "delete": "削除",
  "save": "保存",
  "loading": "読み込み中...",
  "auto": "自動",
  "fullscreenFailed": "全画面の切り替えに失敗しました",
  "time": {
    "justNow": "たった今",
    "minutesAgo": "{{count}}分前",
    "hoursAgo": "{{count}}時間前",
    "daysAgo": "{{count}}日前",
  },
  "notFound": {
    "subtitle": "アクセスしたページは存在しません",
    "backHome": "ホームに戻る",
  },
  "action": {
    "openFolder": "フォルダを開く",
    "openFolderFailed": "{{path}} を開けませんでした",
    "stillRunning": "「{{label}}」が進行中です。完了までお待ちください",
    "cancelling": "後処理をしています…",
    "leaveBlockedTitle": "まだディスクへの書き込み中です",
    "leaveBlockedDesc":
      "「{{label}}」が進行中です。完了してから閉じてください。途中で離れると不完全なファイルが残ります。",
  },
  "notice": {
    "title": "通知",
    "clear": "クリア",
    "clearOne": "この通知を消す",
    "empty": "通知はありません",
  },
  "localeSwitcher": {
    "tooltip": "表示言語を切り替え",
  },
};

export default messages;
