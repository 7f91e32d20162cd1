import type { DocumentsMessages } from "../zh-CN/documents";

const messages: DocumentsMessages = {
  "untitled": "無題のドキュメント",
  "recovered": "復元されたドキュメント",
  "externalChanged": "ドキュメントが外部で変更されました",
  "externalChangedDesc": "ファイルが外部で変更されました。再読み込みすると現在の変更は破棄されます。「自分の版を保持」は外部の変更を無視します。「名前を付けて保存」で新しいファイルに保存できます。",
  "keepMine": "自分の版を保持",
  "saveAsNew": "名前を付けて保存",
  "reloadExternal": "再読み込み",
  "diskUnreachable": "このファイルを読み込めません",
  "diskUnreachableDesc": "{{path}} を読み込めません（名前の変更、移動、削除の可能性があります）。変更はエディターに残っています。別の場所に保存するか、この場所にドキュメントを新規作成できます（元のファイルは戻りません）。",
  "createHere": "ここに新規作成",
  "exportingMarkdown": "Markdown を書き出しています…",
  "draftMirrorFailedTitle": "下書きを安全に保持できませんでした",
  "draftMirrorFailedDesc": "ローカルの復元ファイルに書き込めないため、終了または再読み込みを取り消しました。ローカルデータフォルダーの書き込み権限を確認してから再試行してください。",
  "draftMirrorRetry": "復元を再試行",
  "draftMirrorRecovered": "下書きミラーが復旧しました。もう一度終了できます",
  "openingFileByPath": "ファイルを開いています…",
  "fileNotOpenable": "ファイルを開けません（存在しないか、アクセス権がありません）",
  "imported": "「{{title}}」をインポートしました",
  "locationOccupied": "このファイルは別のドキュメントに関連付けられています。別の場所を選んで保存し直してください",
  "reloadFailedKeepContent": "ディスク上の本文を読み取れませんでした。現在の内容と下書きはそのまま残しています。",
  "exported": "「{{title}}」をエクスポートしました",
  "exportFailed": "エクスポートに失敗しました。もう一度お試しください",
  "emptyClosedTitle": "開いているドキュメントはありません",
  "loadingList": "ドキュメント一覧を読み込んでいます…",
  "tabUnsaved": "未保存",
  "openDocuments": "開いているドキュメント",
  "recoveredDrafts": {
    "title": "前回保存されなかった下書き",
    "desc": "これらのドキュメントには前回の終了時に保存されていない変更がありました。復元すると編集を続けて保存できます。",
    "restore": "復元",
  },
};

export default messages;
