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
  "toolbar": {
    "undo": "元に戻す",
    "redo": "やり直す",
    "clearFormat": "書式をクリア",
    "heading": "見出し",
    "insertParagraph": "段落を挿入",
    "bold": "太字",
    "italic": "斜体",
    "strikethrough": "取り消し線",
    "inlineCode": "インラインコード",
    "highlight": "ハイライト",
    "link": "リンク",
    "superscript": "上付き",
    "subscript": "下付き",
    "underline": "下線",
    "quote": "引用",
    "codeBlock": "コードブロック",
    "ul": "箇条書き",
    "ol": "番号付きリスト",
    "dividerLine": "区切り線",
    "taskList": "タスクリスト",
    "table": "表",
    "image": "画像",
    "formula": "数式",
    "mermaid": "Mermaid 図",
    "emoji": "絵文字",
    "footnote": "脚注",
    "linkFootnotesRemove": "リンクの脚注を削除",
    "linkFootnotesAdd": "すべてのリンクに脚注を追加",
    "closeDocument": "このドキュメントを閉じる",
    "cmdUnavailable": "この位置ではこの操作はできません"
  },
  "sider": {
    "toc": {
      "insert": "目次を挿入",
      "insertTip": "ドキュメントに目次ブロックを挿入します",
      "remove": "目次を削除",
      "removeTip": "ドキュメントから目次ブロックを削除します",
      "export": "ドキュメントと一緒に書き出す"
    },
    "outlineEmpty": "見出しを追加するとアウトラインが表示されます"
  },
  "table": {
    "rowOps": "行の操作",
    "colOps": "列の操作",
    "tableOps": "表の操作",
    "insertRowAbove": "上に行を挿入",
    "insertRowBelow": "下に行を挿入",
    "deleteRow": "この行を削除",
    "alignLeft": "左揃え",
    "alignCenter": "中央揃え",
    "alignRight": "右揃え",
    "insertColLeft": "左に列を挿入",
    "insertColRight": "右に列を挿入",
    "deleteCol": "この列を削除",
    "clearAll": "すべてクリア",
    "copyTable": "表をコピー",
    "cutTable": "表を切り取り",
    "deleteTable": "表を削除",
    "copiedTable": "表をコピーしました",
    "cutTableDone": "表を切り取りました"
  },
  "blockHandle": {
    "moveUp": "上へ移動",
    "moveDown": "下へ移動"
  },
  "clipboard": {
    "copying": "コピーしています…",
    "copyFailed": "コピーに失敗しました。もう一度お試しください",
    "tocExternalAnchorHint": "目次をコピーしました。ほかのページに貼り付けると、見出しにアンカーがない場合はリンクが機能しません。機能するリンクが必要な場合は「インラインスタイル HTML としてコピー」を使ってください。",
    "copyingPlain": "プレーンテキストとしてコピーしています…",
    "copiedPlain": "プレーンテキストとしてコピーしました",
    "copyingMarkdown": "Markdown としてコピーしています…",
    "copiedMarkdown": "Markdown としてコピーしました"
  },
  "footnote": {
    "empty": "(空)",
    "refLabel": "脚注",
    "deleteTooltip": "脚注を削除",
    "contentPlaceholder": "脚注の内容を入力...",
    "locateToBottom": "脚注欄へ移動",
    "locateToBody": "本文へ移動",
    "titleLabel": "脚注欄の見出し",
    "close": "閉じる",
    "titlePlaceholder": "脚注欄の見出しを入力",
    "reset": "リセット",
    "resetTitle": "既定の見出しに戻す",
    "invalidTitle": "見出しが無効なため既定に戻しました"
  },
  "alert": {
    "default": "既定",
    "defaultTitle": "通常の引用",
    "note": "注記",
    "tip": "ヒント",
    "important": "重要",
    "warning": "警告",
    "caution": "注意",
    "hide": "隠す",
    "hideTitle": "タイトルを隠す",
    "show": "表示",
    "showTitle": "タイトルを表示",
    "titleLabel": "タイトル:",
    "resetDefault": "既定に戻す"
  },
  "find": {
    "placeholder": "検索",
    "prev": "前へ",
    "next": "次へ",
    "caseSensitive": "大文字と小文字を区別",
    "wholeWord": "単語単位",
    "replaceLabel": "置換",
    "toggleReplace": "置換の表示切り替え",
    "close": "検索を閉じる",
    "replacePlaceholder": "置換後の文字列",
    "replace": "置換",
    "replaceAll": "すべて置換"
  },
  "selectionToolbar": {
    "bold": "太字",
    "italic": "斜体",
    "strike": "取り消し線",
    "code": "インラインコード",
    "highlight": "ハイライト",
    "link": "リンク",
    "underline": "下線",
    "sup": "上付き",
    "sub": "下付き",
    "clearFormat": "書式をクリア"
  },
  "contextMenu": {
    "copy": "コピー",
    "cut": "切り取り",
    "paste": "貼り付け",
    "cutDone": "切り取りました",
    "copied": "コピーしました",
    "copyAs": "形式を選んでコピー",
    "copyAsMarkdown": "Markdown としてコピー",
    "copyAsPlain": "プレーンテキストとしてコピー",
    "pasted": "貼り付けました",
    "clipboardReadFailed": "クリップボードを読み取れません。権限を確認してください",
    "pasteAsPlain": "プレーンテキストとして貼り付け",
    "pasteAsPlainDone": "プレーンテキストとして貼り付けました",
    "selectAll": "すべて選択",
    "undo": "元に戻す",
    "redo": "やり直す",
    "convert": "変換",
    "heading": "見出し",
    "blockquote": "引用",
    "codeBlock": "コードブロック",
    "paragraph": "段落",
    "bulletList": "箇条書き",
    "orderedList": "番号付きリスト",
    "taskList": "タスクリスト",
    "insertLink": "リンクを挿入",
    "insert": "挿入",
    "insertFootnote": "脚注を挿入",
    "insertEmoji": "絵文字を挿入",
    "insertInlineMath": "インライン数式を挿入",
    "insertDisplayMath": "ブロック数式を挿入",
    "insertMermaid": "Mermaid 図を挿入",
    "indent": "インデントを増やす",
    "dedent": "インデントを減らす",
    "table": "表",
    "insertImage": "画像を挿入",
    "insertDivider": "区切り線を挿入"
  },
  "autocomplete": {
    "italic": "斜体",
    "bold": "太字",
    "boldItalic": "太字斜体",
    "bulletList": "箇条書き",
    "taskList": "タスクリスト",
    "divider": "区切り線",
    "h1": "見出し 1",
    "h2": "見出し 2",
    "h3": "見出し 3",
    "h4": "見出し 4",
    "h5": "見出し 5",
    "h6": "見出し 6",
    "paragraphClear": "段落（見出しを解除）",
    "blockquote": "引用",
    "inlineCode": "インラインコード",
    "codeBlock": "コードブロック",
    "link": "リンク",
    "strikethrough": "取り消し線",
    "table": "表",
    "sup": "上付き",
    "sub": "下付き",
    "underline": "下線",
    "highlight": "ハイライト",
    "emoji": "絵文字"
  },
  "slash": {
    "paragraph": {
      "label": "段落",
      "description": "通常のテキスト（見出しを解除）"
    },
    "heading1": {
      "label": "見出し 1",
      "description": "いちばん大きな見出し"
    },
    "heading2": {
      "label": "見出し 2",
      "description": "大きな見出し"
    },
    "heading3": {
      "label": "見出し 3",
      "description": "中くらいの見出し"
    },
    "heading4": {
      "label": "見出し 4",
      "description": "小さな見出し"
    },
    "heading5": {
      "label": "見出し 5",
      "description": "とても小さな見出し"
    },
    "heading6": {
      "label": "見出し 6",
      "description": "いちばん小さな見出し"
    },
    "bulletList": {
      "label": "箇条書き",
      "description": "黒丸付きのリスト"
    },
    "orderedList": {
      "label": "番号付きリスト",
      "description": "番号付きのリスト"
    },
    "taskList": {
      "label": "タスクリスト",
      "description": "チェックボックス付きのリスト"
    },
    "blockquote": {
      "label": "引用",
      "description": "他の人の言葉を引用"
    },
    "codeBlock": {
      "label": "コードブロック",
      "description": "コードを挿入"
    },
    "divider": {
      "label": "区切り線",
      "description": "水平の区切り線"
    },
    "table": {
      "label": "表",
      "description": "3×3 の表を挿入"
    },
    "image": {
      "label": "画像",
      "description": "画像を挿入"
    },
    "footnote": {
      "label": "脚注",
      "description": "脚注参照を挿入"
    },
    "inlineMath": {
      "label": "インライン数式",
      "description": "インライン数式 $...$ を挿入"
    },
    "displayMath": {
      "label": "ブロック数式",
      "description": "ブロック数式 $$...$$ を挿入"
    },
    "mermaid": {
      "label": "Mermaid 図",
      "description": "Mermaid 図を挿入"
    },
    "toc": {
      "label": "目次",
      "description": "ドキュメントの目次を挿入"
    },
    "emoji": {
      "label": "絵文字",
      "description": "絵文字を挿入"
    },
    "link": {
      "label": "リンク",
      "description": "ハイパーリンクを挿入"
    },
    "bold": {
      "label": "太字",
      "description": "太字のテキスト"
    },
    "italic": {
      "label": "斜体",
      "description": "斜体のテキスト"
    },
    "strike": {
      "label": "取り消し線",
      "description": "取り消し線付きのテキスト"
    },
    "code": {
      "label": "インラインコード",
      "description": "コードの書式のテキスト"
    },
    "sup": {
      "label": "上付き",
      "description": "上付きの文字"
    },
    "sub": {
      "label": "下付き",
      "description": "下付きの文字"
    },
    "highlight": {
      "label": "ハイライト",
      "description": "ハイライトしたテキスト"
    },
    "indentList": {
      "label": "インデントを増やす",
      "description": "リスト項目を一段右へ"
    },
    "dedentList": {
      "label": "インデントを減らす",
      "description": "リスト項目を一段左へ"
    },
    "empty": "一致するコマンドはありません",
    "category": {
      "indent": "インデント",
      "heading": "見出し",
      "format": "文字の書式",
      "list": "リスト",
      "insert": "挿入",
      "ai": "AI",
      "other": "その他"
    },
    "footer": {
      "navigate": "移動",
      "move": "左右",
      "select": "選択",
      "close": "閉じる"
    }
  },
  "emoji": {
    "searchPlaceholder": "絵文字を検索...",
    "searchResults": "検索結果（{{count}}）",
    "recent": "📌 最近使った絵文字",
    "clearRecent": "クリア",
    "empty": "😕 一致する絵文字はありません",
    "category": {
      "smileys": "顔と感情",
      "people": "手と人",
      "hearts": "ハートと恋愛",
      "animals": "動物と自然",
      "food": "食べ物と飲み物",
      "activities": "活動とスポーツ",
      "objects": "物と道具",
      "symbols": "記号と標識"
    }
  },
  "markdownSource": {
    "loading": "本文を読み込んでいます…",
    "title": "Markdown ソース",
    "copy": "ソースをコピー",
    "copied": "ソースをコピーしました",
    "wrap": "折り返し",
    "close": "ソース表示を閉じる"
  },
  "cheatsheet": {
    "title": "Markdown 早見表",
    "syntaxTitle": "構文",
    "group": {
      "basic": "基本",
      "list": "リスト",
      "block": "ブロック",
      "extend": "拡張"
    },
    "syntax": {
      "heading": "# 見出し",
      "bold": "**太字**",
      "italic": "*斜体*",
      "link": "[テキスト](url)",
      "code": "`コード`",
      "strike": "~~取り消し線~~",
      "highlight": "==ハイライト==",
      "sup": "<sup>上付き</sup>",
      "sub": "<sub>下付き</sub>",
      "ul": "- 項目",
      "ol": "1. 項目",
      "task": "- [ ] タスク",
      "quote": "> 引用",
      "codeblock": "``` 言語",
      "divider": "---",
      "image": "![alt](url)",
      "footnote": "[^1]"
    },
    "items": {
      "heading": "見出し（1〜6）",
      "bold": "太字",
      "italic": "斜体",
      "link": "ハイパーリンク",
      "code": "インラインコード",
      "strike": "取り消し線",
      "highlight": "ハイライト",
      "sup": "上付き",
      "sub": "下付き",
      "ul": "箇条書き",
      "ol": "番号付きリスト",
      "task": "タスクリスト",
      "quote": "引用",
      "codeblock": "フェンス付きコードブロック",
      "divider": "区切り線",
      "image": "画像",
      "footnote": "脚注参照"
    },
    "autocompleteTitle": "書式の補完",
    "acBlockBadge": "ブロック項目：行頭でのみ表示",
    "acSpecialBadge": "特別なトリガー：書式メニューではなく専用のパネルを開きます",
    "autocompleteHint": "次の文字を入力すると書式メニューが開きます：⚡ ブロック項目は行頭でのみ、文中ではインライン項目のみ、コードブロック内では開きません。",
    "hint": "ページの空白部分を右クリックすると、このパネルの表示を切り替えられます",
    "shortcutsTitle": "キーボードショートカット",
    "shortcutGroup": {
      "edit": "入口と編集",
      "inline": "インラインの書式",
      "block": "ブロックの書式",
      "find": "検索とコピー",
      "insert": "挿入",
      "writing": "執筆の補助"
    },
    "shortcut": {
      "slash": "スラッシュコマンド：表・図・画像・数式などのブロックを挿入",
      "save": "ドキュメントを保存",
      "undo": "元に戻す",
      "redo": "やり直す",
      "selectAll": "エディターの内容をすべて選択",
      "softbreak": "ソフト改行（段落を分けない改行）",
      "insertParagraph": "リスト・引用・表の後に段落を挿入",
      "tab": "インデントを増やす：コードブロックまたはリスト",
      "shiftTab": "インデントを減らす：コードブロックまたはリスト",
      "bold": "太字",
      "italic": "斜体",
      "code": "インラインコード",
      "strike": "取り消し線",
      "underline": "下線",
      "highlight": "ハイライト",
      "sup": "上付き",
      "sub": "下付き",
      "link": "リンクの挿入・編集",
      "heading": "見出し H1–H6",
      "bulletList": "箇条書き",
      "orderedList": "番号付きリスト",
      "blockquote": "引用",
      "codeblock": "コードブロック",
      "divider": "区切り線",
      "table": "表を挿入",
      "find": "検索 / 置換",
      "findNext": "次を検索",
      "findPrev": "前を検索",
      "copyMarkdown": "Markdown としてコピー",
      "copyPlainText": "プレーンテキストとしてコピー",
      "pastePlainText": "プレーンテキストとして貼り付け",
      "image": "画像を挿入",
      "mathInline": "インライン数式",
      "mathDisplay": "ブロック数式",
      "mermaid": "図を挿入（Mermaid）",
      "footnote": "脚注を挿入",
      "focusMode": "フォーカスモード：現在のブロックを強調し、ほかを薄く表示します。",
      "typewriterFollow": "タイプライター追従：カーソル行を同じ位置に保ちます（右パネルで調整可能）"
    }
  }
};

export default messages;
