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
  }
};

export default messages;
