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
    "editorSider": "エディターのサイドバー",
    "writingAid": {
      "reset": "既定値に戻す",
      "dimStrengthHint": "ほかの部分を暗くする強さ：0 は暗くしません。ドラッグで即時プレビュー。",
      "dimStrengthMax": "値が高すぎるとほかの内容が完全に隠れます。下げると淡い表示に戻ります。",
      "focusColor": "フォーカスブロックの下地色",
      "focusStrength": "フォーカスブロックの濃さ",
      "focusStrengthHint": "現在のブロックの下地の濃さ：0 は透明、100 は塗りつぶし。ドラッグで即時プレビュー。",
      "featherHint": "明るい部分の境目のぼかし幅：0 はくっきり、60px で約 2 行分。",
      "typewriterHint": "書いている行が常に同じ高さに留まります。複数行の段落はカーソル行だけを追います。",
      "anchorHint": "編集領域でのカーソル行の高さ：10 で上寄り、50 で中央、90 で下寄り。先頭行と最終行も同じです。"
    }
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
    "writingAidSettings": "執筆アシストの設定",
    "file": "ファイル",
    "new": "新規",
    "save": "保存",
    "closeAllDocuments": "すべてのドキュメントを閉じる",
    "import": "インポート",
    "export": "エクスポート",
    "exportPdf": "PDF としてエクスポート",
    "exportPdfPlain": "PDF としてエクスポート（白背景・インク節約）",
    "edit": "編集",
    "copy": "コピー",
    "copyPlainText": "プレーンテキスト",
    "copyMarkdown": "Markdown 形式",
    "copying": "コピー中…",
    "paste": "貼り付け",
    "clear": "クリア",
    "find": "検索",
    "replace": "置換",
    "insert": "挿入",
    "chart": "図表",
    "view": "表示",
    "writingAid": "執筆アシスト",
    "help": "ヘルプ",
    "appreciate": "支援する",
    "feedback": "フィードバック"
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
    "help": "ヘルプ",
    "ariaLabel": "アクティビティバー",
    "settings": "設定"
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
    "toggleToolbar": "メインツールバーの切り替え",
    "ariaLabel": "ステータスバー",
    "words": "単語数",
    "chineseChars": "漢字",
    "chars": "文字数",
    "backToEditor": "編集に戻る",
    "mediaDock": "最小化したメディア",
    "mediaDockTitle": "作業中のメディア",
    "mediaDockRestore": "元に戻す",
    "mediaDockDestroy": "閉じる",
    "zenMode": "禅モード",
    "exitZenMode": "禅モードを終了",
    "fullscreen": "全画面",
    "exitFullscreen": "全画面を終了",
    "more": "その他の表示オプション",
    "saving": "保存中…",
    "unsaved": "未保存",
    "unsavedHint": "未保存の変更があります。クリックして今すぐ保存（Ctrl+S）",
    "saveRetryHint": "クリックして保存を再試行",
    "markdownSource": "Markdown ソース",
    "markdownSourceTip": "Markdown ソースを表示（読み取り専用）"
  },
  "toolbar": {
    "loadDemo": "サンプルドキュメントを読み込む",
    "loadDemoConfirmTitle": "サンプルドキュメントを読み込む",
    "loadDemoConfirmContent": "サンプルドキュメントを読み込むと現在の内容は消去されます。続行しますか？",
    "loadDemoOk": "読み込む",
    "wechatMenu": "WeChat 公式アカウント",
    "wechatDrafts": "公式アカウントの下書き",
    "copyWechat": "公式アカウント形式でコピー",
    "publishWechat": "公式アカウントの下書きに公開",
    "wechatMaterials": "公式アカウントの画像素材ライブラリ",
    "wechatSettings": "公式アカウントの設定",
    "wechatMpSite": "公式アカウントのプラットフォーム",
    "wechatDevSite": "WeChat 開発者プラットフォーム",
    "yamlHide": "ドキュメントのプロパティを隠す",
    "yamlShow": "ドキュメントのプロパティを表示",
    "yamlAdd": "ドキュメントのプロパティを追加",
    "closeDocument": "現在のドキュメントを閉じる",
    "undo": "元に戻す",
    "redo": "やり直し",
    "copyHtml": "インラインスタイルの HTML としてコピー",
    "image": "画像",
    "formula": "数式",
    "table": "表",
    "linkFootnotesAdd": "すべてのリンクに脚注を追加",
    "cmdUnavailable": "現在の位置ではこの操作はできません"
  },
  "backToTop": "トップへ戻る",
  "exportHtml": {
    "themeToggle": "ライト / ダークを切り替え",
    "openToc": "目次を開く",
    "tocTitle": "目次"
  },
  "theme": {
    "switchToLight": "ライトモードに切り替え",
    "switchToDark": "ダークモードに切り替え"
  },
  "settings": {
    "title": "設定"
  },
  "siteNav": {
    "theme": "カスタムテーマ"
  }
};

export default messages;
