import type { CustomThemeMessages } from "../zh-CN/custom-theme";

const messages: CustomThemeMessages = {
  "palette": {
    "fixedWhite": "固定の白",
    "suffixAlpha": " 段階の透明",
    "suffixText": " 段階の文字",
    "suffixFill": " 段階の塗り"
  },
  "elements": {
    "page": "ページ",
    "yaml": "文書プロパティ",
    "toc": "目次",
    "heading": "見出し",
    "paragraph": "段落",
    "bold": "太字",
    "italic": "斜体",
    "link": "リンク",
    "strikethrough": "取り消し線",
    "underline": "下線",
    "highlight": "ハイライト",
    "kbd": "キー入力",
    "sup": "上付き",
    "sub": "下付き",
    "emoji": "絵文字",
    "footnote": "脚注",
    "divider": "区切り線",
    "quote": "引用",
    "list": "リスト",
    "code": "コード",
    "image": "画像",
    "table": "表",
    "math": "数式",
    "mermaid": "Mermaid 図"
  },
  "pd": {
    "279": "背景色",
    "280": "背景グラデーション",
    "281": "グラデーションなし",
    "282": "線形グラデーション",
    "283": "放射グラデーション",
    "284": "グラデーションの色",
    "285": "背景画像の URL",
    "286": "https://… / data:image/…",
    "287": "背景画像の繰り返し",
    "288": "繰り返す",
    "289": "繰り返さない",
    "290": "横に繰り返す",
    "291": "縦に繰り返す",
    "292": "背景画像のサイズ",
    "293": "自動",
    "294": "カバー",
    "295": "全体を表示",
    "296": "背景画像の位置",
    "297": "中央",
    "298": "上",
    "299": "下",
    "300": "左",
    "301": "右"
  }
};

export default messages;
