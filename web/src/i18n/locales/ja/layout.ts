import type { LayoutMessages } from "../zh-CN/layout";

const messages: LayoutMessages = {
  "sider": {
    "edgeExpand": "サイドバーを展開",
    "edgeCollapse": "サイドバーを折りたたむ",
    "tabs": {
      "outline": "アウトライン",
      "cheatsheet": "Markdown チートシート",
      "shortcuts": "ショートカット"
    }
  },
  "errorBoundary": {
    "title": "ページの読み込みに失敗しました",
    "unknownError": "不明なエラーが発生しました"
  },
  "menu": {
    "writingAidTypewriter": "タイプライタースクロール",
    "writingAidFocus": "フォーカスモード"
  }
};

export default messages;
