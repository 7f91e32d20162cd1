import type { ShellMessages } from "../zh-CN/shell";

const messages: ShellMessages = {
  "settings": {
    "title": "設定",
    "tabs": {
      "editor": "編集",
      "clipboard": "コピー",
      "zenMode": "禅モード",
      "integration": "システム連携",
      "ai": "AI",
      "wechat": "WeChat 公式アカウント"
    },
    "codeHighlightTheme": "コードのハイライトテーマ",
    "editor": {
      "title": "編集の動作",
      "inputRules": "WYSIWYG",
      "inputRulesHint": "オンのとき WYSIWYG モード。オフにすると入力はすべてそのまま残ります。",
      "spellcheck": "スペルチェック",
      "spellcheckHint": "スペルミスの疑いがある単語に赤い下線を表示します。中国語では誤検出が多くなります。",
      "imageCompression": "画像の圧縮（書き出し時）",
      "imageCompressionHint": "単一 HTML / PDF の書き出し時に 100KB を超える画像を圧縮します。元の画像は変わらず、アニメーション（GIF/APNG/アニメーション WebP）は圧縮しません。次回の書き出しから有効です。",
      "imageCompressionQuality": "圧縮品質",
      "outputFormat": "出力形式",
      "outputFormatOriginal": "元の形式",
      "maxDimension": "長辺（ピクセル）",
      "keepSize": "元のサイズを保つ",
      "keepSizeHint": "画質だけを下げ、サイズは変えません。",
      "keepExif": "EXIF を残す",
      "keepExifHint": "JPEG のみ有効で、WebP では使えません。EXIF には撮影場所などの個人情報が含まれることがあります。"
    },
    "clipboard": {
      "title": "コピー",
      "format": "既定のコピー形式",
      "formatHint": "Markdown は記法を残し、プレーンテキストは文字だけを残します。",
      "plain": "プレーンテキスト"
    },
    "zenMode": {
      "title": "禅モードのレイアウト",
      "follow": "現状のまま",
      "show": "表示",
      "hide": "非表示",
      "topBar": "上部メニューバー（全体）",
      "topBarHint": "禅モードでの上部メニューバーの表示。",
      "tabBar": "タブバー",
      "tabBarHint": "禅モードでの文書タブの表示。",
      "toolbar": "メインツールバー",
      "toolbarHint": "禅モードでの書式ツールバーの表示。",
      "rightSider": "右パネル",
      "rightSiderHint": "禅モードでの右パネル（テーマ・プロパティ）の表示。",
      "leftSider": "左パネル",
      "leftSiderHint": "禅モードでの左パネル（文書・ワークスペース）の表示。",
      "fullscreen": "開始時に全画面",
      "fullscreenHint": "禅モード開始時に全画面にし、終了時に元の状態へ戻します。すでに全画面なら変更しません。"
    },
    "integration": {
      "title": "システム連携",
      "fileAssociation": "Markdown の既定アプリ",
      "alreadyDefault": "Markdown ファイル（.md / .markdown）の既定アプリに設定済みです",
      "notDefault": "まだこのアプリに関連付けられていません。ワンクリックで既定にできます",
      "setDefault": "既定にする",
      "needsUserAction": "現在「{{app}}」が使われています。システム設定でこのアプリに変更してください",
      "openSystemSettings": "システム設定を開く",
      "notInstalled": "インストール版のみ利用できます：開発モードではファイルの関連付けを登録しません",
      "readFailed": "システムの状態を読み取れませんでした",
      "closeAction": "ウィンドウを閉じるとき",
      "closeActionHint": "閉じるボタンを押したときの動作を決めます。",
      "closeAsk": "毎回確認",
      "closeMinimize": "トレイに最小化",
      "closeQuit": "アプリを終了",
      "saveMode": "保存方法",
      "saveModeHint": "手動保存か自動保存かを選びます。",
      "saveManual": "手動保存（既定）",
      "saveAuto": "自動保存",
      "keepBackups": "前の版のバックアップを残す",
      "keepBackupsHint": "保存のたびに、前の版を文書の隣に残します（`<ファイル名>.ravlobak`）。「前の版に戻す」が使えるようになります。",
      "updateTelemetry": "更新結果を送信（バージョン情報のみ）",
      "updateTelemetryHint": "バージョン、プラットフォーム、更新がどの段階まで進んだか（ダウンロード失敗など）とランダムなインストール ID だけを送ります。文書・パス・端末の情報は含みません。新しい版が本当にインストールされたかを知る唯一の手がかりで、いつでもオフにできます。"
    },
    "ai": {
      "title": "AI",
      "enable": "AI 機能を有効にする",
      "enableDesc": "オフの間は AI のコードを読み込まず、リクエストも送りません",
      "providerRequired": "まずサービスを選び、API キーを入力してください。",
      "globalPrompt": "共通プロンプト",
      "baseSystemHint": "すべての操作のシステムプロンプトの前に付けます。空なら何も付けません。",
      "baseSystemPlaceholder": "任意：すべての操作に共通のシステム前置き（例：“あなたは厳密な技術文書アシスタントです”）",
      "rolePreset": "役割プリセットを使う",
      "rolePresets": {
        "professional": "厳密な技術文書アシスタント",
        "popularizer": "親しみやすい科学ライター",
        "enNative": "英語ネイティブの校正者",
        "formal": "中国語の公文書調"
      },
      "enforceOutputLanguage": "設定した出力言語を使う",
      "keepLangOffHint": "オフにすると、モデルが別の言語に翻訳することがあります。",
      "outputLanguage": "出力言語（予備）",
      "outputLanguageHint": "入力から言語がわからないとき（空の文書など）に使う既定の出力言語。",
      "followUi": "インターフェースに合わせる",
      "contextWindow": "コンテキストの範囲",
      "contextWindowHint": "続きの執筆や生成で読むカーソル前後の文字数。大きいほど前の文章を参照できます（既定 2000）。",
      "defaultTemperature": "既定の温度",
      "defaultTemperatureHint": "個別に温度を設定していない操作の既定値（0–2、低いほど安定し、高いほど多様）。"
    },
    "wechat": {
      "title": "WeChat 公式アカウント",
      "intro": "アカウントへ直接公開するには、アカウントの AppID と AppSecret が必要で、このコンピューターのグローバル IP をアカウントのホワイトリストに加える必要があります。AppSecret はこのコンピューターのシステム資格情報ストアにだけ保存されます。制限付きでいつでもリセットできる資格情報をお勧めします。内容は 1 回の HTTPS リクエストで WeChat に直接送られ、他のサーバーは経由しません。",
      "defaultAuthor": "既定の著者",
      "overwriteLastDraft": "前回の下書きを上書き",
      "overwriteLastDraftDesc": "同じ文書を再び公開すると、新しく作らずに前回作った下書きを更新します。",
      "allowExternalImages": "外部画像を許可",
      "allowExternalImagesDesc": "公開時に文中のウェブ画像をダウンロードしてアカウントへアップロードします。オフの場合、外部画像を含む文書は公開できません。"
    }
  },
  "workspace": {
    "revealFailed": "「{{path}}」をフォルダーで表示できませんでした",
    "openWithSystemFailed": "「{{path}}」をシステムのアプリで開けませんでした",
    "media": {
      "resourceRenameEmpty": "ファイル名を空にはできません"
    },
    "insertNoDoc": "ドキュメントが開かれていないため挿入できません。先にドキュメントを開いてください。",
    "insertFrontmatter": "選択範囲がドキュメントのプロパティにあります。本文にカーソルを移してから挿入してください。",
    "copiedReference": "{{count}} 件の参照をコピーしました"
  }
};

export default messages;
