import type { CustomThemeMessages } from "../zh-CN/custom-theme";

const messages: CustomThemeMessages = {
  "palette": {
    "fixedWhite": "固定白",
    "suffixAlpha": " 級透明",
    "suffixText": " 級文字",
    "suffixFill": " 級填充"
  },
  "elements": {
    "page": "頁面",
    "yaml": "文件屬性",
    "toc": "目錄",
    "heading": "標題",
    "paragraph": "段落",
    "bold": "粗體",
    "italic": "斜體",
    "link": "連結",
    "strikethrough": "刪除線",
    "underline": "底線",
    "highlight": "醒目提示",
    "kbd": "鍵盤輸入",
    "sup": "上標",
    "sub": "下標",
    "emoji": "表情",
    "footnote": "註腳",
    "divider": "分隔線",
    "quote": "引用",
    "list": "清單",
    "code": "程式碼",
    "image": "圖片",
    "table": "表格",
    "math": "數學公式",
    "mermaid": "Mermaid 圖表"
  },
  "pd": {
    "279": "背景顏色",
    "280": "背景漸層",
    "281": "無漸層",
    "282": "線性漸層",
    "283": "放射漸層",
    "284": "漸層色值",
    "285": "背景圖片 URL",
    "286": "https://… / data:image/…",
    "287": "背景圖平鋪",
    "288": "平鋪",
    "289": "不平鋪",
    "290": "水平平鋪",
    "291": "垂直平鋪",
    "292": "背景圖尺寸",
    "293": "自動",
    "294": "覆蓋",
    "295": "包含",
    "296": "背景圖位置",
    "297": "置中",
    "298": "頂部",
    "299": "底部",
    "300": "左側",
    "301": "右側"
  }
};

export default messages;
