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
  "ai": {
    "vendor": {
      "deepseek": "DeepSeek",
      "moonshot": "Moonshot / Kimi",
      "zhipu": "智譜 GLM",
      "qwen": "通義千問（相容模式）",
      "openai": "OpenAI",
      "groq": "Groq",
      "anthropic": "Anthropic",
      "ollama": "Ollama（本機）"
    },
    "corsHint": {
      "anthropic": "需要額外請求標頭 anthropic-dangerous-direct-browser-access: true（本工具已自動附加）。",
      "ollama": "Ollama 預設拒絕瀏覽器直連：需設定環境變數 OLLAMA_ORIGINS=* 後重新啟動服務。"
    },
    "error": {
      "auth": "API Key 無效或已過期。",
      "rate": "觸發限流（429），請稍後再試。",
      "model": "模型不存在，或 Base URL 填寫有誤（404）。",
      "cors": "該端點不允許瀏覽器直接存取。若使用 Ollama，請設定環境變數 OLLAMA_ORIGINS=* 後重新啟動。",
      "network": "網路請求失敗或逾時，請檢查網路連線。",
      "aborted": "已取消（已產生的 token 仍會計費）。",
      "server": "伺服器錯誤（5xx），請稍後重試。",
      "unknown": "請求失敗，請重試或檢查設定。"
    },
    "action": {
      "polish": "AI 潤色",
      "polishDesc": "讓選取段落更清晰、更簡潔，不改變原意",
      "dialectize": "轉為本地方言",
      "dialectizeDesc": "把通用 Markdown 改寫為本編輯器的私有語法",
      "expand": "擴寫",
      "expandDesc": "把選取的段落擴寫得更詳細、有例子",
      "proseToTable": "散文轉表格",
      "proseToTableDesc": "把選取的散文改寫成結構化的 Markdown 表格",
      "tableToMermaid": "表格轉圖表",
      "tableToMermaidDesc": "把選取的表格轉成 Mermaid 圖（流程圖/時序圖等）",
      "footnote": "轉為註腳",
      "footnoteDesc": "把選取文字改寫成註腳引用並附上註腳定義",
      "continue": "續寫",
      "continueDesc": "從游標處續寫，延續語氣與風格",
      "shorten": "縮寫",
      "shortenDesc": "把選取段落壓縮，保留核心意思",
      "proofread": "糾錯",
      "proofreadDesc": "校對文法、拼字與標點，不改原意"
    },
    "toolbar": {
      "entry": "AI 助手"
    },
    "contextMenu": {
      "root": "AI"
    },
    "panel": {
      "pickTitle": "選擇動作",
      "title": "AI 助手",
      "tokens": "本次消耗 ~{{count}} tokens",
      "pickHint": "選擇一個 AI 動作（自訂動作也會在此出現）。",
      "close": "關閉",
      "notConfigured": "尚未設定 AI 服務，請先在「設定」中選擇服務商並填寫 API Key。",
      "noKey": "尚未填寫 API Key，請在「設定」中填寫。",
      "keyringFailed": "無法從系統鑰匙圈讀取 API Key：{{detail}}",
      "originNotAdmitted": "本視窗尚不允許連線到這個服務位址，請重新載入視窗後再試。",
      "streaming": "生成中…",
      "accept": "接受",
      "retry": "重試",
      "copy": "複製",
      "cancel": "取消"
    },
    "redirect": {
      "title": "原文已變化，請選擇寫入位置",
      "desc": "你選取的內容已與發起請求時不同，無法自動定位。",
      "replaceCurrent": "取代目前選取",
      "insertAtCursor": "插入到游標處"
    },
    "settings": {
      "vendor": "服務商",
      "custom": "自訂",
      "model": "模型",
      "modelPlaceholder": "選擇或輸入模型名稱",
      "fetchModels": "取得模型",
      "apiKey": "API Key",
      "apiKeyPlaceholder": "填寫後點擊「測試連線」",
      "test": "測試連線",
      "testing": "測試中…",
      "testOk": "連線成功",
      "reloadToConnect": "新的服務位址在重新載入視窗後才能連線。",
      "reload": "重新載入",
      "customForm": {
        "name": "名稱",
        "baseURL": "Base URL",
        "protocol": "協定",
        "model": "預設模型",
        "add": "新增",
        "delete": "刪除"
      }
    }
  }
};

export default messages;
