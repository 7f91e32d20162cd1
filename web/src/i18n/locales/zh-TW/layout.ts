import type { LayoutMessages } from "../zh-CN/layout";

const messages: LayoutMessages = {
  "sider": {
    "edgeExpand": "展開側邊欄",
    "edgeCollapse": "摺疊側邊欄",
    "tabs": {
      "outline": "大綱",
      "cheatsheet": "Markdown 速查",
      "shortcuts": "快捷鍵",
      "workspace": "工作區",
      "documents": "文件清單",
      "search": "搜尋",
      "theme": "主題快速設定",
      "frontmatter": "文件屬性",
      "writingAid": "寫作輔助",
      "resourceInfo": "資源資訊"
    },
    "documentList": "文件清單",
    "editorSider": "編輯器側邊欄",
    "writingAid": {
      "reset": "恢復預設數值",
      "dimStrengthHint": "其餘內容的壓暗濃度：0 為不壓暗；拖動即時預覽。",
      "dimStrengthMax": "數值過高會完全遮住其他內容；調低可恢復淡化效果。",
      "focusColor": "聚焦區塊底色",
      "focusStrength": "聚焦區塊深淺",
      "focusStrengthHint": "目前區塊的底色濃度：0 為透明，100 為實色；拖動即時預覽。",
      "featherHint": "亮區邊緣的過渡寬度：0 為硬邊，60px 約兩行文字。",
      "typewriterHint": "正在寫的那一行始終停在同一個落點；多行段落只跟隨游標行。",
      "anchorHint": "游標行在編輯區的垂直位置：10 靠上，50 置中，90 靠下；首行和末行也依此定位。"
    }
  },
  "errorBoundary": {
    "title": "頁面載入失敗",
    "unknownError": "發生了未知錯誤"
  },
  "menu": {
    "about": "關於",
    "writingAidTypewriter": "打字機跟隨",
    "writingAidFocus": "焦點模式",
    "zenMode": "切換禪模式",
    "writingAidSettings": "寫作輔助設定",
    "file": "檔案",
    "new": "新增",
    "save": "儲存",
    "closeAllDocuments": "關閉全部文件",
    "import": "匯入",
    "export": "匯出",
    "exportPdf": "匯出為 PDF",
    "exportPdfPlain": "匯出為 PDF（白底省墨）",
    "edit": "編輯",
    "copy": "複製",
    "copyPlainText": "純文字",
    "copyMarkdown": "Markdown 格式",
    "copying": "正在複製…",
    "paste": "貼上",
    "clear": "清空",
    "find": "尋找",
    "replace": "取代",
    "insert": "插入",
    "chart": "圖表",
    "view": "檢視",
    "writingAid": "寫作輔助",
    "help": "說明",
    "appreciate": "贊賞",
    "feedback": "意見回饋"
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
  },
  "header": {
    "title": "ravloMD",
    "ariaLabel": "頂部導覽",
    "openNavigation": "開啟導覽選單",
    "collapseSider": "收合側邊欄",
    "expandSider": "展開側邊欄",
    "themeSelect": "主題選擇"
  },
  "activityBar": {
    "explorer": "檔案總管",
    "search": "搜尋",
    "outline": "大綱",
    "help": "提示",
    "ariaLabel": "活動列",
    "settings": "設定"
  },
  "contextMenu": {
    "refresh": "重新整理頁面",
    "backToTop": "回到頂部",
    "fullscreen": "全螢幕",
    "lightMode": "淺色模式",
    "darkMode": "深色模式",
    "exportAs": "匯出為",
    "exportMarkdown": "匯出為 Markdown",
    "exportHtml": "匯出為單頁 HTML",
    "menuBar": "頂部選單列",
    "tabBar": "標籤列"
  },
  "statusBar": {
    "toggleLeftSider": "切換左側欄",
    "toggleRightSider": "切換右側欄",
    "toggleToolbar": "切換主工具列",
    "ariaLabel": "狀態列",
    "words": "字數",
    "chineseChars": "漢字",
    "chars": "字元",
    "backToEditor": "返回編輯",
    "mediaDock": "最小化素材",
    "mediaDockTitle": "正在使用的素材",
    "mediaDockRestore": "還原",
    "mediaDockDestroy": "關閉",
    "zenMode": "禪模式",
    "exitZenMode": "退出禪模式",
    "fullscreen": "全螢幕",
    "exitFullscreen": "退出全螢幕",
    "more": "更多顯示選項",
    "saving": "儲存中…",
    "unsaved": "未儲存",
    "unsavedHint": "有未儲存的變更，點擊立即儲存（Ctrl+S）",
    "saveRetryHint": "點擊重試儲存",
    "markdownSource": "Markdown 原始碼",
    "markdownSourceTip": "顯示 Markdown 原始碼（唯讀）"
  },
  "toolbar": {
    "loadDemo": "載入範例文件",
    "loadDemoConfirmTitle": "載入範例文件",
    "loadDemoConfirmContent": "載入範例文件會清除目前內容。要繼續嗎？",
    "loadDemoOk": "載入",
    "wechatMenu": "微信公眾號",
    "wechatDrafts": "公眾號草稿箱",
    "copyWechat": "複製為公眾號格式內容",
    "publishWechat": "發佈到公眾號草稿箱",
    "wechatMaterials": "公眾號圖片素材庫",
    "wechatSettings": "公眾號設定",
    "wechatMpSite": "公眾號平台",
    "wechatDevSite": "微信開發者平台",
    "yamlHide": "隱藏文件屬性",
    "yamlShow": "顯示文件屬性",
    "yamlAdd": "新增文件屬性",
    "closeDocument": "關閉目前文件",
    "undo": "復原",
    "redo": "重做",
    "copyHtml": "複製為內嵌樣式 HTML",
    "image": "圖片",
    "formula": "數學公式",
    "table": "表格",
    "linkFootnotesAdd": "為所有連結新增註腳",
    "cmdUnavailable": "目前位置不支援此操作"
  },
  "backToTop": "回到頂部",
  "exportHtml": {
    "themeToggle": "切換亮色 / 暗色",
    "openToc": "開啟目錄",
    "tocTitle": "目錄"
  },
  "theme": {
    "switchToLight": "切換亮色模式",
    "switchToDark": "切換暗色模式"
  },
  "settings": {
    "title": "設定"
  },
  "siteNav": {
    "theme": "自訂主題"
  }
};

export default messages;
