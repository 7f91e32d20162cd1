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
    "about": "關於",
    "writingAidTypewriter": "打字機跟隨",
    "writingAidFocus": "焦點模式"
  },
  "closeAsk": {
    "title": "關閉視窗",
    "desc": "關閉視窗時要做什麼？此選擇會記住，可在「設定 → 系統整合」中修改。",
    "remember": "記住我的選擇",
    "tray": "最小化到系統匣",
    "quit": "結束應用程式"
  },
  "update": {
    "toastTitle": "發現新版本 v{{version}}",
    "toastBody": "開啟更新視窗即可更新並重新啟動",
    "toastAction": "查看更新",
    "buttonAvailable": "可更新 v{{version}}",
    "buttonDownloading": "更新中 {{percent}}%",
    "buttonDownloadingBytes": "更新中 {{mb}} MB",
    "buttonRestart": "重新啟動以更新",
    "buttonError": "更新出錯",
    "dialogTitle": "應用程式更新",
    "newVersion": "發現新版本 v{{version}}",
    "currentVersion": "目前版本 v{{version}}",
    "notesTitle": "更新說明",
    "noNotes": "本次更新沒有提供說明",
    "upToDate": "已是最新版本",
    "progress": "已下載 {{downloaded}} / {{total}} MB",
    "progressBytes": "已下載 {{downloaded}} MB",
    "downloadFailed": "下載更新失敗",
    "installFailed": "安裝失敗",
    "checkFailed": "檢查更新失敗",
    "later": "稍後",
    "restart": "重新啟動以更新",
    "retry": "重試",
    "updateAndRestart": "更新並重新啟動",
    "checking": "檢查中…",
    "check": "檢查更新",
    "offeredFile": "已驗證的新版本已儲存到 {{path}}，可用它取代程式檔案。"
  },
  "about": {
    "fullName": "應用程式全名",
    "version": "版本",
    "updates": "軟體更新",
    "edition": "應用程式形式",
    "desktop": "桌面版"
  }
};

export default messages;
