import type { EditorMessages } from "../zh-CN/editor";

const messages: EditorMessages = {
  "core": {
    "perfReportSaved": "パフォーマンスレポートを書き出しました：{{path}}",
    "perfReportFailed": "パフォーマンスレポートの書き出しに失敗しました。コンソールをご確認ください",
    "saveFailedShort": "保存に失敗しました",
    "ariaLabel": "Markdown エディター",
    "placeholder": "Markdown を入力してください...",
    "linkDefaultText": "リンク",
    "persistGateTitle": "保存の安全性に関する警告",
    "persistGateUnavailable": "内容の安全チェックを完了できなかったため、今回の保存が確実かどうか確認できません。編集は続けられますが、早めにバックアップをエクスポートしてください。",
    "persistGateRolledBack": "保存した内容を正しく読み戻せませんでした。文書がさらに壊れないよう、前のバージョンに戻して書き込みを停止しました。まず原文のバックアップをエクスポートしてください。",
    "persistGateNoRollback": "保存した内容を正しく読み戻せず、前のバージョンへの復元にも失敗しました（前のバージョンがないか、別のタブがこの文書を変更しています）。これ以上壊れないよう書き込みを停止しました。すぐに現在の内容をエクスポートしてください。",
    "autoSaveFailed": "保存に失敗しました。変更はまだ保存されていません。空き容量を確認するか、先に文書のバックアップをエクスポートしてください。",
    "exportToBackup": "バックアップをエクスポート",
    "persistGateBanner": "保存した内容を正しく読み戻せませんでした（表示中の内容の構造が壊れている可能性があります）。前のバージョンに戻して書き込みを停止しました。対処を決める前にバックアップをエクスポートしてください。",
    "parseFallback": "文書を解析できなかったため、空の文書として開きました。元の内容はそのまま保存されており、上書きされません。対処を決める前に原文のバックアップをエクスポートしてください。",
    "parseFallbackExport": "原文をエクスポート",
    "parseFallbackDownloadPrevious": "前のバージョンをダウンロード",
    "previousVersionSuffix": "（前のバージョン）",
    "noPreviousVersion": "復元できる前のバージョンがありません",
    "parseFallbackDiscard": "原文を破棄",
    "parseFallbackDiscardTitle": "原文を破棄しますか？",
    "parseFallbackDiscardDesc": "破棄すると、この縮退表示の内容が元の内容を上書きし、元に戻せません。先に原文をエクスポートしてください。",
    "parseFallbackDiscardOk": "破棄して編集を続ける",
    "parseFallbackDiscardCancel": "キャンセル",
    "parseFallbackUntitled": "無題の文書",
    "initFailed": "エディターの初期化に失敗しました",
    "reloadPage": "ページを再読み込み",
    "pluginRuntimeFailedTitle": "一部のエディター機能が起動しませんでした",
    "pluginRuntimeFailed": "一部のエディター拡張が起動せず、関連する構文が正しく保存されない可能性があります。先にバックアップをエクスポートしてください。",
    "contentDegradedTitle": "挿入した内容の書式が失われた可能性があります",
    "contentDegraded": "挿入した内容を完全に解析できず、一部の書式が失われた可能性があります。確認してもう一度お試しください。",
    "serializeFailedTitle": "今回の変更は保存されていません",
    "serializeFailed": "内容を Markdown に書き出せなかったため、今回の変更は保存されませんでした（文書の保存済みの内容は影響を受けていません）。直前の編集を元に戻すか、先にバックアップをエクスポートしてください。"
  },
  "clipboard": {
    "copyingMarkdown": "Markdown としてコピー中…",
    "copyingPlain": "プレーンテキストとしてコピー中…",
    "copiedMarkdown": "Markdown としてコピーしました",
    "copiedPlain": "プレーンテキストとしてコピーしました",
    "copyFailed": "コピーに失敗しました。もう一度お試しください",
    "tocExternalAnchorHint": "目次をコピーしました。外部のページに貼り付けた場合、アンカーのない見出しへは移動できません。移動できる目次が必要なときは「インラインスタイル HTML としてコピー」を使ってください。"
  },
  "contextMenu": {
    "clipboardReadFailed": "クリップボードを読み取れませんでした。権限を確認してください",
    "convertAutolinkToLink": "明示的なリンクにする"
  },
  "blockHandle": {
    "tip": "クリックでメニュー、ドラッグで移動",
    "insertAbove": "上に段落を挿入",
    "insertBelow": "下に段落を挿入",
    "moveUp": "上へ移動",
    "moveDown": "下へ移動",
    "duplicate": "複製",
    "copyMarkdown": "Markdown としてコピー",
    "convertTo": "変換",
    "convertToParagraph": "段落",
    "convertToHeading": "見出し",
    "convertToBlockquote": "引用",
    "convertToCodeBlock": "コードブロック",
    "convertToBulletList": "箇条書き",
    "convertToOrderedList": "番号付きリスト",
    "convertToTaskList": "タスクリスト",
    "delete": "削除"
  },
  "entryDrop": {
    "foldersOnly": "フォルダーは本文から参照できません。ドキュメントか添付ファイルを選んでください。",
    "outsideBody": "ドロップ先が本文ではありません。文字の間にドロップしてください。"
  },
  "reference": {
    "anchorNotFound": "このアンカーに対応する見出しがありません",
    "targetMissing": "リンク先が存在しません：{{path}}",
    "executableBlocked": "この参照は実行ファイルを指しています。エディターは起動しません：{{path}}",
    "openFailed": "この場所を開けません：{{path}}",
    "desktopOnly": "相対パスのリンクはデスクトップでファイルを開いたときだけ使えます",
    "blocked": "この参照はサポートされていないスキームを使っているため、セキュリティポリシーによりブロックされました"
  },
  "linkTooltip": {
    "copyLink": "リンクをコピー",
    "copied": "リンクをコピーしました",
    "urlPlaceholder": "リンクのアドレスを入力..."
  },
  "ai": {
    "vendor": {
      "deepseek": "DeepSeek",
      "moonshot": "Moonshot / Kimi",
      "zhipu": "Zhipu GLM",
      "qwen": "Qwen（互換モード）",
      "openai": "OpenAI",
      "groq": "Groq",
      "anthropic": "Anthropic",
      "ollama": "Ollama（ローカル）"
    },
    "corsHint": {
      "anthropic": "追加ヘッダー anthropic-dangerous-direct-browser-access: true が必要です（自動で付加されます）。",
      "ollama": "Ollama は既定でブラウザーからの直接接続を拒否します。環境変数 OLLAMA_ORIGINS=* を設定して再起動してください。"
    },
    "error": {
      "auth": "API キーが無効か期限切れです。",
      "rate": "レート制限（429）に達しました。しばらくしてから再試行してください。",
      "model": "モデルが存在しないか、Base URL が誤っています（404）。",
      "cors": "このエンドポイントはブラウザーからの直接アクセスを許可していません。Ollama の場合は OLLAMA_ORIGINS=* を設定して再起動してください。",
      "network": "ネットワーク要求が失敗またはタイムアウトしました。接続を確認してください。",
      "aborted": "キャンセルしました（生成済みのトークンは課金されます）。",
      "server": "サーバーエラー（5xx）です。しばらくしてから再試行してください。",
      "unknown": "要求に失敗しました。再試行するか設定を確認してください。"
    },
    "action": {
      "polish": "AI 推敲",
      "polishDesc": "意味を変えずに選択した段落を明確で簡潔にします",
      "dialectize": "エディター方言に変換",
      "dialectizeDesc": "一般的な Markdown をこのエディター独自の記法に書き換えます",
      "expand": "拡張",
      "expandDesc": "選択した段落を詳細と例で膨らませます",
      "proseToTable": "文章を表に",
      "proseToTableDesc": "選択した文章を構造化された Markdown の表にします",
      "tableToMermaid": "表を図に",
      "tableToMermaidDesc": "選択した表を Mermaid 図（フローチャート・シーケンス図など）にします",
      "footnote": "脚注にする",
      "footnoteDesc": "選択したテキストを脚注参照と定義に書き換えます",
      "continue": "続きを書く",
      "continueDesc": "カーソル位置から同じ調子と文体で書き続けます",
      "shorten": "短縮",
      "shortenDesc": "要点を保ったまま選択した段落を短くします",
      "proofread": "校正",
      "proofreadDesc": "意味を変えずに文法・綴り・句読点を直します"
    },
    "toolbar": {
      "entry": "AI アシスタント"
    },
    "contextMenu": {
      "root": "AI"
    },
    "panel": {
      "pickTitle": "アクションを選択",
      "title": "AI アシスタント",
      "tokens": "今回の消費 約 {{count}} トークン",
      "pickHint": "AI アクションを選んでください（カスタムアクションもここに表示されます）。",
      "close": "閉じる",
      "notConfigured": "AI サービスが未設定です。「設定」でプロバイダーを選び API キーを入力してください。",
      "noKey": "API キーが未入力です。「設定」で入力してください。",
      "keyringFailed": "システムのキーリングから API キーを読み取れません：{{detail}}",
      "originNotAdmitted": "このウィンドウはまだこのサービスのアドレスに接続できません。ウィンドウを再読み込みしてから再試行してください。",
      "streaming": "生成中…",
      "accept": "採用",
      "retry": "再試行",
      "copy": "コピー",
      "cancel": "キャンセル"
    },
    "redirect": {
      "title": "原文が変わりました。書き込む位置を選んでください",
      "desc": "選択内容が要求時と異なるため、自動で位置を特定できません。",
      "replaceCurrent": "現在の選択を置き換え",
      "insertAtCursor": "カーソル位置に挿入"
    },
    "settings": {
      "vendor": "プロバイダー",
      "custom": "カスタム",
      "model": "モデル",
      "modelPlaceholder": "モデル名を選択または入力",
      "fetchModels": "モデルを取得",
      "apiKey": "API キー",
      "apiKeyPlaceholder": "入力後「接続テスト」をクリック",
      "test": "接続テスト",
      "testing": "テスト中…",
      "testOk": "接続に成功しました",
      "reloadToConnect": "新しいサービスのアドレスはウィンドウの再読み込み後に接続できます。",
      "reload": "再読み込み",
      "customForm": {
        "name": "名前",
        "baseURL": "Base URL",
        "protocol": "プロトコル",
        "model": "既定のモデル",
        "add": "追加",
        "delete": "削除"
      }
    }
  }
};

export default messages;
