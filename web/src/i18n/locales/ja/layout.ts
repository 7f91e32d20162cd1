import type { LayoutMessages } from "../zh-CN/layout";

const messages: LayoutMessages = {
  "sider": {
    "edgeExpand": "サイドバーを展開",
    "edgeCollapse": "サイドバーを折りたたむ",
    "tabs": {
      "outline": "アウトライン",
      "cheatsheet": "Markdown チートシート",
      "shortcuts": "ショートカット",
      "workspace": "ワークスペース",
      "documents": "ドキュメント",
      "search": "検索",
      "theme": "テーマ",
      "frontmatter": "ドキュメントのプロパティ",
      "writingAid": "執筆アシスト",
      "resourceInfo": "リソース情報"
    },
    "documentList": "ドキュメント一覧",
    "editorSider": "エディターのサイドバー"
  },
  "errorBoundary": {
    "title": "ページの読み込みに失敗しました",
    "unknownError": "不明なエラーが発生しました"
  },
  "menu": {
    "about": "このアプリについて",
    "writingAidTypewriter": "タイプライタースクロール",
    "writingAidFocus": "フォーカスモード",
    "zenMode": "禅モードの切り替え",
    "writingAidSettings": "執筆アシストの設定"
  },
  "closeAsk": {
    "title": "ウィンドウを閉じる",
    "desc": "ウィンドウを閉じたときの動作を選んでください。選択は記憶され、「設定 → システム連携」で変更できます。",
    "remember": "選択を記憶する",
    "tray": "トレイに最小化",
    "quit": "アプリを終了"
  },
  "update": {
    "toastTitle": "新しいバージョン v{{version}} があります",
    "toastBody": "更新ダイアログを開くと更新して再起動できます",
    "toastAction": "更新を見る",
    "buttonAvailable": "v{{version}} に更新できます",
    "buttonDownloading": "更新中 {{percent}}%",
    "buttonDownloadingBytes": "更新中 {{mb}} MB",
    "buttonRestart": "再起動して更新",
    "buttonError": "更新エラー",
    "dialogTitle": "アプリの更新",
    "newVersion": "新しいバージョン v{{version}}",
    "currentVersion": "現在のバージョン v{{version}}",
    "notesTitle": "更新内容",
    "noNotes": "この更新には説明がありません",
    "upToDate": "最新バージョンです",
    "progress": "{{downloaded}} / {{total}} MB をダウンロード済み",
    "progressBytes": "{{downloaded}} MB をダウンロード済み",
    "downloadFailed": "更新のダウンロードに失敗しました",
    "installFailed": "インストールに失敗しました",
    "checkFailed": "更新の確認に失敗しました",
    "later": "後で",
    "restart": "再起動して更新",
    "retry": "再試行",
    "updateAndRestart": "更新して再起動",
    "checking": "確認中…",
    "check": "更新を確認",
    "offeredFile": "検証済みの新しいバージョンを {{path}} に保存しました。これでプログラムファイルを置き換えてください。"
  },
  "about": {
    "fullName": "正式名称",
    "version": "バージョン",
    "updates": "ソフトウェア更新",
    "edition": "形態",
    "desktop": "デスクトップ版"
  },
  "header": {
    "title": "ravloMD",
    "ariaLabel": "トップナビゲーション",
    "openNavigation": "ナビゲーションメニューを開く",
    "collapseSider": "サイドバーを折りたたむ",
    "expandSider": "サイドバーを展開",
    "themeSelect": "テーマの選択"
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
    "loadDemoOk": "読み込む"
  },
  "backToTop": "トップへ戻る",
  "exportHtml": {
    "themeToggle": "ライト / ダークを切り替え",
    "openToc": "目次を開く",
    "tocTitle": "目次"
  }
};

export default messages;
