import type { EditorMessages } from "../zh-CN/editor";

const messages: EditorMessages = {
  "core": {
    "perfReportSaved": "效能報告已寫入：{{path}}",
    "perfReportFailed": "效能報告寫入失敗，詳見主控台",
    "saveFailedShort": "儲存失敗",
    "ariaLabel": "Markdown 編輯器",
    "placeholder": "開始輸入你的 Markdown...",
    "linkDefaultText": "連結",
    "persistGateTitle": "內容儲存安全警示",
    "persistGateUnavailable": "內容安全校驗未能完成，因此無法確認本次儲存是否可靠。文件仍可編輯，但請盡快匯出備份。",
    "persistGateRolledBack": "偵測到剛儲存的內容無法被正確讀回，已自動回復到上一版本並暫停寫入，以免繼續破壞文件。請先匯出原文備份。",
    "persistGateNoRollback": "偵測到剛儲存的內容無法被正確讀回，且回復到上一版本失敗（可能沒有可用的上一版，或該文件正被其他分頁修改）。已暫停寫入以防繼續破壞，請立即匯出目前內容留檔。",
    "autoSaveFailed": "儲存失敗，變更尚未儲存。請檢查儲存空間，或先匯出文件備份。",
    "exportToBackup": "匯出備份",
    "persistGateBanner": "偵測到剛儲存的內容無法被正確讀回（你目前看到的內容結構可能已受損），已回復到上一版本並暫停寫入。請先匯出備份，再決定如何處理。",
    "parseFallback": "文件解析失敗，已以空文件開啟。原內容仍完整保存在本機，且已禁止寫入覆蓋。請先匯出原文備份，再決定如何處理。",
    "parseFallbackExport": "匯出原文",
    "parseFallbackDownloadPrevious": "下載上一版",
    "previousVersionSuffix": "（上一版）",
    "noPreviousVersion": "沒有可回復的上一版本",
    "parseFallbackDiscard": "放棄原文",
    "parseFallbackDiscardTitle": "放棄原文？",
    "parseFallbackDiscardDesc": "放棄後，降級檢視的內容將覆蓋原內容，且無法回復。建議先匯出原文留檔。",
    "parseFallbackDiscardOk": "放棄並繼續編輯",
    "parseFallbackDiscardCancel": "取消",
    "parseFallbackUntitled": "未命名文件",
    "initFailed": "編輯器初始化失敗",
    "reloadPage": "重新整理頁面",
    "pluginRuntimeFailedTitle": "部分編輯器功能未啟動",
    "pluginRuntimeFailed": "部分編輯器擴充未能啟動，相關語法可能無法被正確儲存。建議先匯出備份。",
    "contentDegradedTitle": "插入的內容可能遺失了格式",
    "contentDegraded": "插入的內容未能完整解析，部分格式可能遺失。請檢查後重試。",
    "serializeFailedTitle": "本次變更未儲存",
    "serializeFailed": "內容序列化失敗，本次變更未能儲存（文件原有內容未受影響）。建議復原最近一次編輯，或先匯出備份。"
  },
  "clipboard": {
    "copyingMarkdown": "正在複製為 Markdown…",
    "copyingPlain": "正在複製為純文字…",
    "copiedMarkdown": "已複製為 Markdown",
    "copiedPlain": "已複製為純文字",
    "copyFailed": "複製失敗，請重試",
    "tocExternalAnchorHint": "已複製目錄。貼到外部頁面時，目標標題若未設定錨點則無法跳轉；需要可跳轉的目錄請使用「複製為內聯樣式 HTML」。"
  },
  "contextMenu": {
    "clipboardReadFailed": "剪貼簿讀取失敗，請檢查權限",
    "convertAutolinkToLink": "轉為明確連結"
  },
  "blockHandle": {
    "tip": "點擊開啟選單，按住拖曳",
    "insertAbove": "在上方插入段落",
    "insertBelow": "在下方插入段落",
    "moveUp": "上移",
    "moveDown": "下移",
    "duplicate": "建立副本",
    "copyMarkdown": "複製為 Markdown",
    "convertTo": "轉換為",
    "convertToParagraph": "段落",
    "convertToHeading": "標題",
    "convertToBlockquote": "引用",
    "convertToCodeBlock": "程式碼區塊",
    "convertToBulletList": "無序清單",
    "convertToOrderedList": "有序清單",
    "convertToTaskList": "任務清單",
    "delete": "刪除"
  },
  "entryDrop": {
    "foldersOnly": "資料夾不能作為正文引用。請選擇文件或附件。",
    "outsideBody": "目前落點不在正文，請將項目拖到文字之間。"
  },
  "reference": {
    "anchorNotFound": "找不到對應標題的錨點",
    "targetMissing": "連結目標不存在：{{path}}",
    "executableBlocked": "這條引用指向一個可執行檔，編輯器不會替你啟動它：{{path}}",
    "openFailed": "無法開啟此位置：{{path}}",
    "desktopOnly": "相對路徑連結僅在桌面端開啟檔案時可用",
    "blocked": "此引用使用了不受支援的協定，已被安全策略攔截"
  },
  "linkTooltip": {
    "copyLink": "複製連結",
    "copied": "連結已複製",
    "urlPlaceholder": "輸入連結網址..."
  },
  "copyHtml": {
    "copied": "已複製為內聯樣式 HTML"
  },
  "copyWechat": {
    "copied": "已複製，到公眾號後台貼上即可"
  },
  "inlineHtml": {
    "copying": "正在複製為內聯樣式 HTML…",
    "failed": "複製失敗，請重試",
    "notReady": "編輯器尚未就緒",
    "empty": "編輯器內容為空，沒有可複製的內容",
    "extractEmpty": "提取結果為空"
  }
};

export default messages;
