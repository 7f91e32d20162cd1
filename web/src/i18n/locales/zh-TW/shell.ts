import type { ShellMessages } from "../zh-CN/shell";

const messages: ShellMessages = {
  "settings": {
    "title": "設定",
    "tabs": {
      "editor": "編輯",
      "clipboard": "複製",
      "zenMode": "禪模式",
      "integration": "系統整合",
      "ai": "AI",
      "wechat": "公眾號"
    },
    "codeHighlightTheme": "程式碼區塊醒目主題",
    "editor": {
      "title": "編輯行為",
      "inputRules": "所見即所得",
      "inputRulesHint": "開啟時為所見即所得模式，關閉後輸入一律按字面保留。",
      "spellcheck": "拼字檢查",
      "spellcheckHint": "為疑似拼字錯誤的單字顯示紅色底線；中文內容誤報較多。",
      "imageCompression": "圖片壓縮（匯出時）",
      "imageCompressionHint": "匯出單頁 HTML / PDF 時壓縮超過 100KB 的圖片，不影響原圖；動圖（GIF/APNG/動態 WebP）不壓縮。變更在下次匯出生效。",
      "imageCompressionQuality": "壓縮品質",
      "outputFormat": "輸出格式",
      "outputFormatOriginal": "原圖格式",
      "maxDimension": "最長邊（像素）",
      "keepSize": "保持原圖寬高",
      "keepSizeHint": "只降低畫質、不縮放尺寸。",
      "keepExif": "保留 EXIF",
      "keepExifHint": "僅對 JPEG 有效；選擇 WebP 時不可用。EXIF 可能含拍攝位置等敏感資訊。"
    },
    "clipboard": {
      "title": "複製",
      "format": "預設複製格式",
      "formatHint": "Markdown 保留語法標記；純文字只保留文字。",
      "plain": "純文字"
    },
    "zenMode": {
      "title": "禪模式版面",
      "follow": "保持目前",
      "show": "顯示",
      "hide": "隱藏",
      "topBar": "頂部選單列（整條通欄）",
      "topBarHint": "進入禪模式時頂部選單列的顯示方式。",
      "tabBar": "標籤列",
      "tabBarHint": "進入禪模式時文件標籤列的顯示方式。",
      "toolbar": "主工具列",
      "toolbarHint": "進入禪模式時格式工具列的顯示方式。",
      "rightSider": "右側欄",
      "rightSiderHint": "進入禪模式時右側主題與屬性欄的顯示方式。",
      "leftSider": "左側欄",
      "leftSiderHint": "進入禪模式時左側文件與工作區欄的顯示方式。",
      "fullscreen": "進入時全螢幕",
      "fullscreenHint": "進入禪模式時自動全螢幕，退出時恢復進入前的狀態；原本已在全螢幕則不作變動。"
    },
    "integration": {
      "title": "系統整合",
      "fileAssociation": "Markdown 預設開啟方式",
      "alreadyDefault": "目前已是 Markdown 檔案（.md / .markdown）的預設開啟方式",
      "notDefault": "尚未關聯到本應用，可一鍵設為預設開啟方式",
      "setDefault": "設為預設",
      "needsUserAction": "已被「{{app}}」佔用，請在系統設定中改為本應用",
      "openSystemSettings": "前往系統設定",
      "notInstalled": "僅安裝版本可用：開發模式不註冊檔案關聯",
      "readFailed": "讀取系統狀態失敗",
      "closeAction": "關閉視窗時",
      "closeActionHint": "決定點擊關閉按鈕時的動作。",
      "closeAsk": "每次詢問",
      "closeMinimize": "最小化到系統匣",
      "closeQuit": "結束應用",
      "saveMode": "儲存方式",
      "saveModeHint": "選擇手動儲存或自動儲存。",
      "saveManual": "手動儲存（預設）",
      "saveAuto": "自動儲存",
      "keepBackups": "保留上一版備份檔案",
      "keepBackupsHint": "每次儲存後，在文件旁邊保留一份上一版（`<檔名>.ravlobak`），使「還原上一版」可用。",
      "updateTelemetry": "回報更新結果（僅版本資訊）",
      "updateTelemetryHint": "只回報版本號、平台、更新處於哪一步（如下載失敗）和一個隨機安裝標識；不含文章、路徑或裝置資訊。它是我們判斷「新版有沒有真的裝到使用者電腦上」的唯一依據，可以隨時關閉。"
    },
    "ai": {
      "title": "AI",
      "enable": "啟用 AI 功能",
      "enableDesc": "關閉時不會載入任何 AI 程式碼，也不會發出任何請求",
      "providerRequired": "請先選擇服務商並填寫 API Key。",
      "globalPrompt": "全域提示詞",
      "baseSystemHint": "追加在所有動作的系統提示之前；留空則不追加。",
      "baseSystemPlaceholder": "可選：所有動作共用的系統前綴（如“你是嚴謹的技術文件助手”）",
      "rolePreset": "套用角色預設",
      "rolePresets": {
        "professional": "嚴謹技術文件助手",
        "popularizer": "口語化科普作者",
        "enNative": "英文母語潤飾師",
        "formal": "中文公文口吻"
      },
      "enforceOutputLanguage": "使用設定的輸出語言",
      "keepLangOffHint": "關閉後，模型可能把內容翻譯成其他語言。",
      "outputLanguage": "輸出語言（備援）",
      "outputLanguageHint": "當輸入無語言訊號時（如空白文件）使用的預設輸出語言。",
      "followUi": "跟隨介面",
      "contextWindow": "上下文視窗",
      "contextWindowHint": "續寫/生成讀取的游標前後字元數，越大越能參考更遠的前文（預設 2000）。",
      "defaultTemperature": "預設溫度",
      "defaultTemperatureHint": "所有動作未單獨設定溫度時的預設值（0–2，越低越確定、越高越發散）。"
    },
    "wechat": {
      "title": "公眾號",
      "intro": "直接發布到公眾號需要帳號的 AppID 與 AppSecret，並把本機的公網 IP 加入帳號的 IP 白名單。AppSecret 只保存在本機的系統憑證儲存中，建議使用受限、可隨時重設的憑證；內容透過一次 HTTPS 請求直接發往微信，不經過其他伺服器。",
      "defaultAuthor": "預設作者",
      "overwriteLastDraft": "覆蓋上次的草稿",
      "overwriteLastDraftDesc": "再次發布同一文件時更新上次建立的草稿，而不是新建一篇。",
      "allowExternalImages": "允許外部連結圖片",
      "allowExternalImagesDesc": "發布時下載文中的網路圖片並上傳到公眾號；關閉時含外部連結圖片的文章不能發布。"
    }
  },
  "workspace": {
    "revealFailed": "無法在資料夾中顯示「{{path}}」",
    "openWithSystemFailed": "無法用系統程式開啟「{{path}}」",
    "media": {
      "resourceRenameEmpty": "檔名不能為空"
    },
    "insertNoDoc": "未開啟文件，無法插入所選項目。請先開啟文件。",
    "insertFrontmatter": "游標選取的是文件屬性，請將游標移到內文後再插入。",
    "copiedReference": "已複製 {{count}} 則引用"
  }
};

export default messages;
