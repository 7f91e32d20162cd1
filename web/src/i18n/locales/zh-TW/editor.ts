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
  "toolbar": {
    "undo": "復原",
    "redo": "重做",
    "clearFormat": "清除格式",
    "heading": "標題",
    "insertParagraph": "插入段落",
    "bold": "粗體",
    "italic": "斜體",
    "strikethrough": "刪除線",
    "inlineCode": "行內程式碼",
    "highlight": "醒目提示",
    "link": "連結",
    "superscript": "上標",
    "subscript": "下標",
    "underline": "底線",
    "quote": "引用",
    "codeBlock": "程式碼區塊",
    "ul": "無序清單",
    "ol": "有序清單",
    "dividerLine": "分隔線",
    "taskList": "任務清單",
    "table": "表格",
    "image": "圖片",
    "formula": "數學公式",
    "mermaid": "Mermaid 圖表",
    "emoji": "表情",
    "footnote": "腳註",
    "linkFootnotesRemove": "移除連結腳註",
    "linkFootnotesAdd": "為所有連結添加腳註",
    "closeDocument": "關閉目前文件",
    "cmdUnavailable": "目前位置不支援此操作"
  },
  "sider": {
    "toc": {
      "insert": "插入目錄",
      "insertTip": "在文件中插入目錄區塊",
      "remove": "移除目錄",
      "removeTip": "從文件中移除目錄區塊",
      "export": "隨文件匯出"
    },
    "outlineEmpty": "添加標題後大綱自動生成"
  },
  "table": {
    "rowOps": "行操作",
    "colOps": "列操作",
    "tableOps": "表格操作",
    "insertRowAbove": "上方插入行",
    "insertRowBelow": "下方插入行",
    "deleteRow": "刪除本行",
    "alignLeft": "左對齊",
    "alignCenter": "居中對齊",
    "alignRight": "右對齊",
    "insertColLeft": "左側插入列",
    "insertColRight": "右側插入列",
    "deleteCol": "刪除本列",
    "clearAll": "清空全部",
    "copyTable": "複製表格",
    "cutTable": "剪下表格",
    "deleteTable": "刪除表格",
    "copiedTable": "表格已複製",
    "cutTableDone": "表格已剪下"
  },
  "blockHandle": {
    "moveUp": "上移",
    "moveDown": "下移"
  },
  "clipboard": {
    "copying": "正在複製…",
    "copyFailed": "複製失敗，請重試",
    "tocExternalAnchorHint": "已複製目錄。貼上到外部頁面時，目標標題若未設定錨點則無法跳轉；需要可跳轉目錄請使用「複製為內嵌樣式 HTML」。",
    "copyingPlain": "正在複製為純文字…",
    "copiedPlain": "已複製為純文字",
    "copyingMarkdown": "正在複製為 Markdown…",
    "copiedMarkdown": "已複製為 Markdown"
  },
  "footnote": {
    "empty": "(空)",
    "refLabel": "腳註",
    "deleteTooltip": "刪除腳註",
    "contentPlaceholder": "輸入腳註內容...",
    "locateToBottom": "定位到底部",
    "locateToBody": "定位到正文",
    "titleLabel": "腳註標題",
    "close": "關閉",
    "titlePlaceholder": "輸入腳註區域標題",
    "reset": "重置",
    "resetTitle": "恢復預設標題",
    "invalidTitle": "標題無效，已恢復為預設"
  },
  "alert": {
    "default": "預設",
    "defaultTitle": "普通引用區塊",
    "note": "提示",
    "tip": "技巧",
    "important": "重要",
    "warning": "警告",
    "caution": "謹慎",
    "hide": "隱藏",
    "hideTitle": "隱藏標題",
    "show": "顯示",
    "showTitle": "顯示標題",
    "titleLabel": "標題:",
    "resetDefault": "恢復預設"
  },
  "find": {
    "placeholder": "尋找",
    "prev": "上一個",
    "next": "下一個",
    "caseSensitive": "區分大小寫",
    "wholeWord": "整詞匹配",
    "replaceLabel": "替換",
    "toggleReplace": "顯示或隱藏替換",
    "close": "關閉尋找",
    "replacePlaceholder": "替換為",
    "replace": "替換",
    "replaceAll": "全部替換"
  },
  "selectionToolbar": {
    "bold": "粗體",
    "italic": "斜體",
    "strike": "刪除線",
    "code": "行內程式碼",
    "highlight": "醒目提示",
    "link": "連結",
    "underline": "底線",
    "sup": "上標",
    "sub": "下標",
    "clearFormat": "清除格式"
  },
  "contextMenu": {
    "copy": "複製",
    "cut": "剪下",
    "paste": "貼上",
    "cutDone": "已剪下",
    "copied": "已複製",
    "copyAs": "複製為",
    "copyAsMarkdown": "複製為 Markdown",
    "copyAsPlain": "複製為純文字",
    "pasted": "已貼上",
    "clipboardReadFailed": "剪貼簿讀取失敗，請檢查權限",
    "pasteAsPlain": "貼上為純文字",
    "pasteAsPlainDone": "已貼上為純文字",
    "selectAll": "全選",
    "undo": "復原",
    "redo": "重做",
    "convert": "轉換為",
    "heading": "標題",
    "blockquote": "引用",
    "codeBlock": "程式碼區塊",
    "paragraph": "段落",
    "bulletList": "無序清單",
    "orderedList": "有序清單",
    "taskList": "任務清單",
    "insertLink": "插入連結",
    "insert": "插入",
    "insertFootnote": "插入腳註",
    "insertEmoji": "插入表情",
    "insertInlineMath": "插入行內公式",
    "insertDisplayMath": "插入區塊公式",
    "insertMermaid": "插入 Mermaid 圖表",
    "indent": "增加縮排",
    "dedent": "減少縮排",
    "table": "表格",
    "insertImage": "插入圖片",
    "insertDivider": "插入分隔線"
  },
  "autocomplete": {
    "italic": "斜體",
    "bold": "粗體",
    "boldItalic": "粗斜體",
    "bulletList": "無序清單",
    "taskList": "任務清單",
    "divider": "分隔線",
    "h1": "一級標題",
    "h2": "二級標題",
    "h3": "三級標題",
    "h4": "四級標題",
    "h5": "五級標題",
    "h6": "六級標題",
    "paragraphClear": "段落（清除標題）",
    "blockquote": "引用區塊",
    "inlineCode": "行內程式碼",
    "codeBlock": "程式碼區塊",
    "link": "連結",
    "strikethrough": "刪除線",
    "table": "表格",
    "sup": "上標",
    "sub": "下標",
    "underline": "底線",
    "highlight": "醒目提示",
    "emoji": "表情符號"
  },
  "slash": {
    "paragraph": {
      "label": "段落",
      "description": "普通段落文字，清除標題格式"
    },
    "heading1": {
      "label": "一級標題",
      "description": "最大的標題字級"
    },
    "heading2": {
      "label": "二級標題",
      "description": "較大的標題字級"
    },
    "heading3": {
      "label": "三級標題",
      "description": "中等標題字級"
    },
    "heading4": {
      "label": "四級標題",
      "description": "較小的標題字級"
    },
    "heading5": {
      "label": "五級標題",
      "description": "很小的標題字級"
    },
    "heading6": {
      "label": "六級標題",
      "description": "最小的標題字級"
    },
    "bulletList": {
      "label": "無序清單",
      "description": "圓點符號清單"
    },
    "orderedList": {
      "label": "有序清單",
      "description": "數字編號清單"
    },
    "taskList": {
      "label": "任務清單",
      "description": "帶復選框的任務清單"
    },
    "blockquote": {
      "label": "引用區塊",
      "description": "引用他人內容"
    },
    "codeBlock": {
      "label": "程式碼區塊",
      "description": "插入程式碼片段"
    },
    "divider": {
      "label": "分隔線",
      "description": "水平分隔線"
    },
    "table": {
      "label": "表格",
      "description": "插入 3×3 表格"
    },
    "image": {
      "label": "圖片",
      "description": "插入圖片"
    },
    "footnote": {
      "label": "腳註",
      "description": "插入腳註引用"
    },
    "inlineMath": {
      "label": "行內公式",
      "description": "插入行內數學公式 $...$"
    },
    "displayMath": {
      "label": "區塊公式",
      "description": "插入區塊數學公式 $$...$$"
    },
    "mermaid": {
      "label": "Mermaid 圖表",
      "description": "插入 Mermaid 圖表"
    },
    "toc": {
      "label": "目錄",
      "description": "插入文件目錄"
    },
    "emoji": {
      "label": "表情",
      "description": "插入表情符號"
    },
    "link": {
      "label": "連結",
      "description": "插入超連結"
    },
    "bold": {
      "label": "粗體",
      "description": "加粗文字"
    },
    "italic": {
      "label": "斜體",
      "description": "傾斜文字"
    },
    "strike": {
      "label": "刪除線",
      "description": "帶刪除線的文字"
    },
    "code": {
      "label": "行內程式碼",
      "description": "程式碼樣式文字"
    },
    "sup": {
      "label": "上標",
      "description": "上角標文字"
    },
    "sub": {
      "label": "下標",
      "description": "下角標文字"
    },
    "highlight": {
      "label": "醒目提示",
      "description": "標記醒目提示文字"
    },
    "indentList": {
      "label": "增加縮排",
      "description": "將目前清單項向右縮排一層"
    },
    "dedentList": {
      "label": "減少縮排",
      "description": "將目前清單項向左縮排一層"
    },
    "empty": "無匹配命令",
    "category": {
      "indent": "縮排",
      "heading": "標題",
      "format": "文字格式",
      "list": "清單",
      "insert": "插入",
      "ai": "AI",
      "other": "其他"
    },
    "footer": {
      "navigate": "導航",
      "move": "移動",
      "select": "選擇",
      "close": "關閉"
    }
  },
  "emoji": {
    "searchPlaceholder": "搜尋表情...",
    "searchResults": "搜尋結果（{{count}}）",
    "recent": "📌 最近使用",
    "clearRecent": "清空",
    "empty": "😕 未找到匹配的表情",
    "category": {
      "smileys": "笑臉與情感",
      "people": "手勢與人物",
      "hearts": "愛心與浪漫",
      "animals": "動物與自然",
      "food": "食物與飲品",
      "activities": "活動與運動",
      "objects": "物體與工具",
      "symbols": "符號與標誌"
    }
  },
  "markdownSource": {
    "loading": "正在讀取正文…",
    "title": "Markdown 原始碼",
    "copy": "複製原始碼",
    "copied": "已複製這份原始碼",
    "wrap": "自動換行",
    "close": "關閉原始碼預覽"
  },
  "cheatsheet": {
    "title": "Markdown 速查",
    "syntaxTitle": "語法速查",
    "group": {
      "basic": "基礎",
      "list": "清單",
      "block": "區塊",
      "extend": "擴展"
    },
    "syntax": {
      "heading": "# 標題",
      "bold": "**粗體**",
      "italic": "*斜體*",
      "link": "[文字](url)",
      "code": "`程式碼`",
      "strike": "~~刪除線~~",
      "highlight": "==醒目提示==",
      "sup": "<sup>上標</sup>",
      "sub": "<sub>下標</sub>",
      "ul": "- 清單項",
      "ol": "1. 清單項",
      "task": "- [ ] 任務",
      "quote": "> 引用",
      "codeblock": "``` 語言",
      "divider": "---",
      "image": "![alt](url)",
      "footnote": "[^1]"
    },
    "items": {
      "heading": "一級到六級標題",
      "bold": "加粗文字",
      "italic": "斜體文字",
      "link": "超連結",
      "code": "行內程式碼",
      "strike": "刪除線文字",
      "highlight": "醒目提示文字",
      "sup": "上標",
      "sub": "下標",
      "ul": "無序清單",
      "ol": "有序清單",
      "task": "任務清單",
      "quote": "引用區塊",
      "codeblock": "圍欄程式碼區塊",
      "divider": "分隔線",
      "image": "插入圖片",
      "footnote": "腳註引用"
    },
    "autocompleteTitle": "標記自動補全",
    "acBlockBadge": "區塊項，僅行首觸發",
    "acSpecialBadge": "特殊觸發：彈出獨立選擇面板（不走格式選單）",
    "autocompleteHint": "輸入下列字元即可彈出格式選單：⚡ 區塊項僅在行首觸發，文字中間只顯示行內項，程式碼區塊內不觸發。",
    "hint": "右鍵頁面空白處可顯示 / 隱藏本面板",
    "shortcutsTitle": "快速鍵",
    "shortcutGroup": {
      "edit": "入口與編輯",
      "inline": "行內格式",
      "block": "區塊格式",
      "find": "尋找與複製",
      "insert": "插入",
      "writing": "寫作輔助"
    },
    "shortcut": {
      "slash": "斜槓命令：插入表格、圖表、圖片、公式等復雜區塊",
      "save": "保存文件",
      "undo": "復原",
      "redo": "重做",
      "selectAll": "全選編輯器內容",
      "softbreak": "軟換行（行內換行，不新建段落）",
      "insertParagraph": "在清單 / 引用 / 表格後插入新段落",
      "tab": "增加縮排：程式碼區塊或清單",
      "shiftTab": "減少縮排：程式碼區塊或清單",
      "bold": "加粗文字",
      "italic": "斜體文字",
      "code": "行內程式碼",
      "strike": "刪除線",
      "underline": "底線",
      "highlight": "醒目提示",
      "sup": "上標",
      "sub": "下標",
      "link": "插入 / 編輯連結",
      "heading": "標題 H1–H6",
      "bulletList": "無序清單",
      "orderedList": "有序清單",
      "blockquote": "引用區塊",
      "codeblock": "程式碼區塊",
      "divider": "分隔線",
      "table": "插入表格",
      "find": "尋找 / 替換",
      "findNext": "尋找下一個",
      "findPrev": "尋找上一個",
      "copyMarkdown": "複製為 Markdown",
      "copyPlainText": "複製為純文字",
      "pastePlainText": "貼上為純文字",
      "image": "插入圖片",
      "mathInline": "行內公式",
      "mathDisplay": "區塊公式",
      "mermaid": "插入圖表（Mermaid）",
      "footnote": "插入腳註",
      "focusMode": "焦點模式：突出目前區塊，淡化其餘內容。",
      "typewriterFollow": "打字機跟隨：游標行固定在同一位置（可在右側欄調整）"
    }
  }
};

export default messages;
