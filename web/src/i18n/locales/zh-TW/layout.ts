import type { LayoutMessages } from "../zh-CN/layout";

const messages: LayoutMessages = {
  "header": {
    "title": "ravloMD",
    "ariaLabel": "頂部導覽",
    "openNavigation": "開啟導覽選單",
    "collapseSider": "收合側邊欄",
    "expandSider": "展開側邊欄",
    "themeSelect": "主題選擇"
  },
  "sider": {
    "edgeExpand": "展開側邊欄",
    "edgeCollapse": "摺疊側邊欄",
    "documentList": "文件清單",
    "editorSider": "編輯器側邊欄",
    "tabs": {
      "workspace": "工作區",
      "documents": "文件清單",
      "search": "搜尋",
      "outline": "大綱",
      "cheatsheet": "Markdown 速查",
      "shortcuts": "快捷鍵",
      "theme": "主題快速設定",
      "frontmatter": "文件屬性",
      "writingAid": "寫作輔助",
      "resourceInfo": "資源資訊"
    }
  },
  "activityBar": {
    "explorer": "檔案總管",
    "search": "搜尋",
    "outline": "大綱",
    "help": "提示"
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
    "toggleToolbar": "切換主工具列"
  },
  "toolbar": {
    "loadDemo": "載入範例文件",
    "loadDemoConfirmTitle": "載入範例文件",
    "loadDemoConfirmContent": "載入範例文件會清除目前內容。要繼續嗎？",
    "loadDemoOk": "載入",
    "wechatMenu": "微信公眾號",
    "wechatDrafts": "公眾號草稿箱"
  },
  "errorBoundary": {
    "title": "頁面載入失敗",
    "unknownError": "發生了未知錯誤"
  },
  "menu": {
    "writingAidTypewriter": "打字機跟隨",
    "writingAidFocus": "焦點模式",
    "zenMode": "切換禪模式",
    "writingAidSettings": "寫作輔助設定"
  },
  "backToTop": "回到頂部",
  "exportHtml": {
    "themeToggle": "切換亮色 / 暗色",
    "openToc": "開啟目錄",
    "tocTitle": "目錄"
  }
};

export default messages;
