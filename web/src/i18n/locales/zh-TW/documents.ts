import type { DocumentsMessages } from "../zh-CN/documents";

const messages: DocumentsMessages = {
  "untitled": "未命名文件",
  "recovered": "復原的文件",
  "externalChanged": "文件已在外部被修改",
  "externalChangedDesc": "檔案在外部被修改。重新載入會捨棄目前的變更；保留我的版本將忽略外部變更；另存新檔可儲存到新檔案。",
  "keepMine": "保留我的版本",
  "saveAsNew": "另存新檔",
  "reloadExternal": "重新載入",
  "diskUnreachable": "這個檔案讀不到了",
  "diskUnreachableDesc": "{{path}} 無法讀取（可能被改名、移動或刪除），你的變更仍在編輯器中。可另存到其他位置，或在此位置新建文件（原檔案不會找回）。",
  "createHere": "在此新建",
  "exportingMarkdown": "正在匯出 Markdown…",
  "draftMirrorFailedTitle": "草稿未能安全保存",
  "draftMirrorFailedDesc": "無法寫入本機復原檔案，已取消結束或重新整理。請檢查本機資料目錄的寫入權限後重試。",
  "draftMirrorRetry": "重試復原",
  "draftMirrorRecovered": "草稿鏡像已復原，可以重新結束",
  "openingFileByPath": "正在開啟檔案…",
  "fileNotOpenable": "無法開啟該檔案（不存在或無存取權限）",
  "imported": "已匯入「{{title}}」",
  "locationOccupied": "該檔案已關聯到另一篇文件，請改選其他位置後再儲存",
  "reloadFailedKeepContent": "無法讀取磁碟上的內文，已保留目前內容與草稿。",
  "exported": "已匯出「{{title}}」",
  "exportFailed": "匯出失敗，請重試",
  "emptyClosedTitle": "沒有開啟的文件",
  "loadingList": "正在讀取文件列表…",
  "tabUnsaved": "未儲存",
  "openDocuments": "已開啟的文件",
  "recoveredDrafts": {
    "title": "上次未儲存的草稿",
    "desc": "這些文件在上次結束前還有未儲存的變更。還原後可以繼續編輯並儲存。",
    "restore": "還原",
  },
};

export default messages;
