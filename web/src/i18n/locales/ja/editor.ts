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
  "copyHtml": {
    "copied": "インラインスタイル HTML としてコピーしました"
  },
  "copyWechat": {
    "copied": "コピーしました。公式アカウントの管理画面に貼り付けてください"
  },
  "inlineHtml": {
    "copying": "インラインスタイル HTML としてコピーしています…",
    "failed": "コピーに失敗しました。もう一度お試しください",
    "notReady": "エディターの準備ができていません",
    "empty": "エディターが空で、コピーする内容がありません",
    "extractEmpty": "抽出結果が空です"
  }
};

export default messages;
