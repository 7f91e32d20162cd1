import type { LayoutMessages } from "../zh-CN/layout";

const messages: LayoutMessages = {
  "header": {
    "title": "ravloMD",
    "ariaLabel": "トップナビゲーション",
    "openNavigation": "ナビゲーションメニューを開く",
    "collapseSider": "サイドバーを折りたたむ",
    "expandSider": "サイドバーを展開",
    "themeSelect": "テーマの選択"
  },
  "sider": {
    "edgeExpand": "サイドバーを展開",
    "edgeCollapse": "サイドバーを折りたたむ",
    "documentList": "ドキュメント一覧",
    "editorSider": "エディターのサイドバー",
    "tabs": {
      "workspace": "ワークスペース",
      "documents": "ドキュメント",
      "search": "検索",
      "outline": "アウトライン",
      "cheatsheet": "Markdown チートシート",
      "shortcuts": "ショートカット",
      "theme": "テーマ",
      "frontmatter": "ドキュメントのプロパティ",
      "writingAid": "執筆アシスト",
      "resourceInfo": "リソース情報"
    }
  },
  "activityBar": {
    "explorer": "エクスプローラー",
    "search": "検索",
    "outline": "アウトライン",
    "help": "ヘルプ"
  },
  "contextMenu": {
    "refresh": "ページを再読み込み",
    "backToTop": "トップへ戻る",
    "fullscreen": "全画面",
    "lightMode": "ライトモード",
    "darkMode": "ダークモード",
    "exportAs": "エクスポート",
    "exportMarkdown": "Markdown としてエクスポート",
    "exportHtml": "単一ページ HTML としてエクスポート",
    "menuBar": "トップバー",
    "tabBar": "タブバー"
  },
  "statusBar": {
    "toggleLeftSider": "左サイドバーの切り替え",
    "toggleRightSider": "右サイドバーの切り替え",
    "toggleToolbar": "メインツールバーの切り替え"
  },
  "toolbar": {
    "loadDemo": "サンプルドキュメントを読み込む",
    "loadDemoConfirmTitle": "サンプルドキュメントを読み込む",
    "loadDemoConfirmContent": "サンプルドキュメントを読み込むと現在の内容は消去されます。続行しますか？",
    "loadDemoOk": "読み込む",
    "wechatMenu": "WeChat 公式アカウント",
    "wechatDrafts": "公式アカウントの下書き"
  },
  "errorBoundary": {
    "title": "ページの読み込みに失敗しました",
    "unknownError": "不明なエラーが発生しました"
  },
  "menu": {
    "writingAidTypewriter": "タイプライタースクロール",
    "writingAidFocus": "フォーカスモード",
    "zenMode": "禅モードの切り替え",
    "writingAidSettings": "執筆アシストの設定"
  },
  "backToTop": "トップへ戻る",
  "exportHtml": {
    "themeToggle": "ライト / ダークを切り替え",
    "openToc": "目次を開く",
    "tocTitle": "目次"
  }
};

export default messages;
