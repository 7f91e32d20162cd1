// Texts of the "editor" namespace in simplified Chinese, the reference language:
// every other language holds exactly these keys. Filled by the features that use it.
const messages = {
  "core": {
    "perfReportSaved": "性能报告已写入：{{path}}",
    "perfReportFailed": "性能报告写入失败，详见控制台",
    "saveFailedShort": "保存失败",
    "ariaLabel": "Markdown 编辑器",
    "placeholder": "开始输入你的 Markdown...",
    "linkDefaultText": "链接",
    "persistGateTitle": "内容保存安全告警",
    "persistGateUnavailable": "内容安全校验未能完成，因此无法确认本次保存是否可靠。文档仍可编辑，但请尽快导出备份。",
    "persistGateRolledBack": "检测到刚保存的内容无法被正确读回，已自动回滚到上一版本并暂停写入，以免继续破坏文档。请先导出原文备份。",
    "persistGateNoRollback": "检测到刚保存的内容无法被正确读回，且回滚到上一版本失败（可能没有可用的上一版，或该文档正被其他标签页修改）。已暂停写入以防继续破坏，请立即导出当前内容留档。",
    "autoSaveFailed": "保存失败，改动尚未保存。请检查存储空间，或先导出文档备份。",
    "exportToBackup": "导出备份",
    "persistGateBanner": "检测到刚保存的内容无法被正确读回（你当前看到的内容结构可能已受损），已回滚到上一版本并暂停写入。请先导出备份，再决定如何处理。",
    "parseFallback": "文档解析失败，已以空文档打开。原内容仍完整保存在本地，且已禁止写入覆盖。请先导出原文备份，再决定如何处理。",
    "parseFallbackExport": "导出原文",
    "parseFallbackDownloadPrevious": "下载上一版",
    "previousVersionSuffix": "（上一版）",
    "noPreviousVersion": "没有可恢复的上一版本",
    "parseFallbackDiscard": "放弃原文",
    "parseFallbackDiscardTitle": "放弃原文？",
    "parseFallbackDiscardDesc": "放弃后，降级视图的内容将覆盖原内容，且无法恢复。建议先导出原文留档。",
    "parseFallbackDiscardOk": "放弃并继续编辑",
    "parseFallbackDiscardCancel": "取消",
    "parseFallbackUntitled": "未命名文档",
    "initFailed": "编辑器初始化失败",
    "reloadPage": "刷新页面",
    "pluginRuntimeFailedTitle": "部分编辑器功能未启动",
    "pluginRuntimeFailed": "部分编辑器扩展未能启动，相关语法可能无法被正确保存。建议先导出备份。",
    "contentDegradedTitle": "插入的内容可能丢了格式",
    "contentDegraded": "插入的内容未能完整解析，部分格式可能丢失。请检查后重试。",
    "serializeFailedTitle": "本次改动未保存",
    "serializeFailed": "内容序列化失败，本次改动未能保存（文档原有内容未受影响）。建议撤销最近一次编辑，或先导出备份。"
  },
  "toolbar": {
    "undo": "撤销",
    "redo": "重做",
    "clearFormat": "清除格式",
    "heading": "标题",
    "insertParagraph": "插入段落",
    "bold": "粗体",
    "italic": "斜体",
    "strikethrough": "删除线",
    "inlineCode": "行内代码",
    "highlight": "高亮",
    "link": "链接",
    "superscript": "上标",
    "subscript": "下标",
    "underline": "下划线",
    "quote": "引用",
    "codeBlock": "代码块",
    "ul": "无序列表",
    "ol": "有序列表",
    "dividerLine": "分隔线",
    "taskList": "任务列表",
    "table": "表格",
    "image": "图片",
    "formula": "数学公式",
    "mermaid": "Mermaid 图表",
    "emoji": "表情",
    "footnote": "脚注",
    "linkFootnotesRemove": "移除链接脚注",
    "linkFootnotesAdd": "为所有链接添加脚注",
    "closeDocument": "关闭当前文档",
    "cmdUnavailable": "当前位置不支持此操作"
  },
  "sider": {
    "toc": {
      "insert": "插入目录",
      "insertTip": "在文档中插入目录块",
      "remove": "移除目录",
      "removeTip": "从文档中移除目录块",
      "export": "随文档导出"
    },
    "outlineEmpty": "添加标题后大纲自动生成"
  },
  "table": {
    "rowOps": "行操作",
    "colOps": "列操作",
    "tableOps": "表格操作",
    "insertRowAbove": "上方插入行",
    "insertRowBelow": "下方插入行",
    "deleteRow": "删除本行",
    "alignLeft": "左对齐",
    "alignCenter": "居中对齐",
    "alignRight": "右对齐",
    "insertColLeft": "左侧插入列",
    "insertColRight": "右侧插入列",
    "deleteCol": "删除本列",
    "clearAll": "清空全部",
    "copyTable": "复制表格",
    "cutTable": "剪切表格",
    "deleteTable": "删除表格",
    "copiedTable": "表格已复制",
    "cutTableDone": "表格已剪切"
  },
  "blockHandle": {
    "moveUp": "上移",
    "moveDown": "下移"
  },
  "clipboard": {
    "copying": "正在复制…",
    "copyFailed": "复制失败，请重试",
    "tocExternalAnchorHint": "已复制目录。粘贴到外部页面时，目标标题若未设置锚点则无法跳转；需要可跳转目录请使用「复制为内联样式 HTML」。",
    "copyingPlain": "正在复制为纯文本…",
    "copiedPlain": "已复制为纯文本",
    "copyingMarkdown": "正在复制为 Markdown…",
    "copiedMarkdown": "已复制为 Markdown"
  },
  "footnote": {
    "empty": "(空)",
    "refLabel": "脚注",
    "deleteTooltip": "删除脚注",
    "contentPlaceholder": "输入脚注内容...",
    "locateToBottom": "定位到底部",
    "locateToBody": "定位到正文",
    "titleLabel": "脚注标题",
    "close": "关闭",
    "titlePlaceholder": "输入脚注区域标题",
    "reset": "重置",
    "resetTitle": "恢复默认标题",
    "invalidTitle": "标题无效，已恢复为默认"
  },
  "alert": {
    "default": "默认",
    "defaultTitle": "普通引用块",
    "note": "提示",
    "tip": "技巧",
    "important": "重要",
    "warning": "警告",
    "caution": "谨慎",
    "hide": "隐藏",
    "hideTitle": "隐藏标题",
    "show": "显示",
    "showTitle": "显示标题",
    "titleLabel": "标题:",
    "resetDefault": "恢复默认"
  },
  "find": {
    "placeholder": "查找",
    "prev": "上一个",
    "next": "下一个",
    "caseSensitive": "区分大小写",
    "wholeWord": "整词匹配",
    "replaceLabel": "替换",
    "toggleReplace": "显示或隐藏替换",
    "close": "关闭查找",
    "replacePlaceholder": "替换为",
    "replace": "替换",
    "replaceAll": "全部替换"
  },
  "selectionToolbar": {
    "bold": "粗体",
    "italic": "斜体",
    "strike": "删除线",
    "code": "行内代码",
    "highlight": "高亮",
    "link": "链接",
    "underline": "下划线",
    "sup": "上标",
    "sub": "下标",
    "clearFormat": "清除格式"
  },
  "contextMenu": {
    "copy": "复制",
    "cut": "剪切",
    "paste": "粘贴",
    "cutDone": "已剪切",
    "copied": "已复制",
    "copyAs": "复制为",
    "copyAsMarkdown": "复制为 Markdown",
    "copyAsPlain": "复制为纯文本",
    "pasted": "已粘贴",
    "clipboardReadFailed": "剪贴板读取失败，请检查权限",
    "pasteAsPlain": "粘贴为纯文本",
    "pasteAsPlainDone": "已粘贴为纯文本",
    "selectAll": "全选",
    "undo": "撤销",
    "redo": "重做",
    "convert": "转换为",
    "heading": "标题",
    "blockquote": "引用",
    "codeBlock": "代码块",
    "paragraph": "段落",
    "bulletList": "无序列表",
    "orderedList": "有序列表",
    "taskList": "任务列表",
    "insertLink": "插入链接",
    "insert": "插入",
    "insertFootnote": "插入脚注",
    "insertEmoji": "插入表情",
    "insertInlineMath": "插入行内公式",
    "insertDisplayMath": "插入块级公式",
    "insertMermaid": "插入 Mermaid 图表",
    "indent": "增加缩进",
    "dedent": "减少缩进",
    "table": "表格",
    "insertImage": "插入图片",
    "insertDivider": "插入分隔线"
  },
  "autocomplete": {
    "italic": "斜体",
    "bold": "粗体",
    "boldItalic": "粗斜体",
    "bulletList": "无序列表",
    "taskList": "任务列表",
    "divider": "分隔线",
    "h1": "一级标题",
    "h2": "二级标题",
    "h3": "三级标题",
    "h4": "四级标题",
    "h5": "五级标题",
    "h6": "六级标题",
    "paragraphClear": "段落（清除标题）",
    "blockquote": "引用块",
    "inlineCode": "行内代码",
    "codeBlock": "代码块",
    "link": "链接",
    "strikethrough": "删除线",
    "table": "表格",
    "sup": "上标",
    "sub": "下标",
    "underline": "下划线",
    "highlight": "高亮",
    "emoji": "表情符号"
  },
  "slash": {
    "paragraph": {
      "label": "段落",
      "description": "普通段落文本，清除标题格式"
    },
    "heading1": {
      "label": "一级标题",
      "description": "最大的标题字号"
    },
    "heading2": {
      "label": "二级标题",
      "description": "较大的标题字号"
    },
    "heading3": {
      "label": "三级标题",
      "description": "中等标题字号"
    },
    "heading4": {
      "label": "四级标题",
      "description": "较小的标题字号"
    },
    "heading5": {
      "label": "五级标题",
      "description": "很小的标题字号"
    },
    "heading6": {
      "label": "六级标题",
      "description": "最小的标题字号"
    },
    "bulletList": {
      "label": "无序列表",
      "description": "圆点符号列表"
    },
    "orderedList": {
      "label": "有序列表",
      "description": "数字编号列表"
    },
    "taskList": {
      "label": "任务列表",
      "description": "带复选框的任务列表"
    },
    "blockquote": {
      "label": "引用块",
      "description": "引用他人内容"
    },
    "codeBlock": {
      "label": "代码块",
      "description": "插入代码片段"
    },
    "divider": {
      "label": "分隔线",
      "description": "水平分隔线"
    },
    "table": {
      "label": "表格",
      "description": "插入 3×3 表格"
    },
    "image": {
      "label": "图片",
      "description": "插入图片"
    },
    "footnote": {
      "label": "脚注",
      "description": "插入脚注引用"
    },
    "inlineMath": {
      "label": "行内公式",
      "description": "插入行内数学公式 $...$"
    },
    "displayMath": {
      "label": "块级公式",
      "description": "插入块级数学公式 $$...$$"
    },
    "mermaid": {
      "label": "Mermaid 图表",
      "description": "插入 Mermaid 图表"
    },
    "toc": {
      "label": "目录",
      "description": "插入文档目录"
    },
    "emoji": {
      "label": "表情",
      "description": "插入表情符号"
    },
    "link": {
      "label": "链接",
      "description": "插入超链接"
    },
    "bold": {
      "label": "粗体",
      "description": "加粗文本"
    },
    "italic": {
      "label": "斜体",
      "description": "倾斜文本"
    },
    "strike": {
      "label": "删除线",
      "description": "带删除线的文本"
    },
    "code": {
      "label": "行内代码",
      "description": "代码样式文本"
    },
    "sup": {
      "label": "上标",
      "description": "上角标文字"
    },
    "sub": {
      "label": "下标",
      "description": "下角标文字"
    },
    "highlight": {
      "label": "高亮",
      "description": "标记高亮文本"
    },
    "indentList": {
      "label": "增加缩进",
      "description": "将当前列表项向右缩进一层"
    },
    "dedentList": {
      "label": "减少缩进",
      "description": "将当前列表项向左缩进一层"
    },
    "empty": "无匹配命令",
    "category": {
      "indent": "缩进",
      "heading": "标题",
      "format": "文字格式",
      "list": "列表",
      "insert": "插入",
      "ai": "AI",
      "other": "其他"
    },
    "footer": {
      "navigate": "导航",
      "move": "移动",
      "select": "选择",
      "close": "关闭"
    }
  },
  "emoji": {
    "searchPlaceholder": "搜索表情...",
    "searchResults": "搜索结果（{{count}}）",
    "recent": "📌 最近使用",
    "clearRecent": "清空",
    "empty": "😕 未找到匹配的表情",
    "category": {
      "smileys": "笑脸与情感",
      "people": "手势与人物",
      "hearts": "爱心与浪漫",
      "animals": "动物与自然",
      "food": "食物与饮品",
      "activities": "活动与运动",
      "objects": "物体与工具",
      "symbols": "符号与标志"
    }
  },
  "markdownSource": {
    "loading": "正在读取正文…",
    "title": "Markdown 源码",
    "copy": "复制源码",
    "copied": "已复制这份源码",
    "wrap": "自动换行",
    "close": "关闭源码预览"
  },
  "cheatsheet": {
    "title": "Markdown 速查",
    "syntaxTitle": "语法速查",
    "group": {
      "basic": "基础",
      "list": "列表",
      "block": "块级",
      "extend": "扩展"
    },
    "syntax": {
      "heading": "# 标题",
      "bold": "**粗体**",
      "italic": "*斜体*",
      "link": "[文本](url)",
      "code": "`代码`",
      "strike": "~~删除线~~",
      "highlight": "==高亮==",
      "sup": "<sup>上标</sup>",
      "sub": "<sub>下标</sub>",
      "ul": "- 列表项",
      "ol": "1. 列表项",
      "task": "- [ ] 任务",
      "quote": "> 引用",
      "codeblock": "``` 语言",
      "divider": "---",
      "image": "![alt](url)",
      "footnote": "[^1]"
    },
    "items": {
      "heading": "一级到六级标题",
      "bold": "加粗文本",
      "italic": "斜体文本",
      "link": "超链接",
      "code": "行内代码",
      "strike": "删除线文本",
      "highlight": "高亮文本",
      "sup": "上标",
      "sub": "下标",
      "ul": "无序列表",
      "ol": "有序列表",
      "task": "任务列表",
      "quote": "引用块",
      "codeblock": "围栏代码块",
      "divider": "分隔线",
      "image": "插入图片",
      "footnote": "脚注引用"
    },
    "autocompleteTitle": "标记自动补全",
    "acBlockBadge": "块级项，仅行首触发",
    "acSpecialBadge": "特殊触发：弹出独立选择面板（不走格式菜单）",
    "autocompleteHint": "输入下列字符即可弹出格式菜单：⚡ 块级项仅在行首触发，文本中间只显示行内项，代码块内不触发。",
    "hint": "右键页面空白处可显示 / 隐藏本面板",
    "shortcutsTitle": "快捷键",
    "shortcutGroup": {
      "edit": "入口与编辑",
      "inline": "行内格式",
      "block": "块级格式",
      "find": "查找与复制",
      "insert": "插入",
      "writing": "写作辅助"
    },
    "shortcut": {
      "slash": "斜杠命令：插入表格、图表、图片、公式等复杂块",
      "save": "保存文档",
      "undo": "撤销",
      "redo": "重做",
      "selectAll": "全选编辑器内容",
      "softbreak": "软换行（行内换行，不新建段落）",
      "insertParagraph": "在列表 / 引用 / 表格后插入新段落",
      "tab": "增加缩进：代码块或列表",
      "shiftTab": "减少缩进：代码块或列表",
      "bold": "加粗文本",
      "italic": "斜体文本",
      "code": "行内代码",
      "strike": "删除线",
      "underline": "下划线",
      "highlight": "高亮",
      "sup": "上标",
      "sub": "下标",
      "link": "插入 / 编辑链接",
      "heading": "标题 H1–H6",
      "bulletList": "无序列表",
      "orderedList": "有序列表",
      "blockquote": "引用块",
      "codeblock": "代码块",
      "divider": "分隔线",
      "table": "插入表格",
      "find": "查找 / 替换",
      "findNext": "查找下一个",
      "findPrev": "查找上一个",
      "copyMarkdown": "复制为 Markdown",
      "copyPlainText": "复制为纯文本",
      "pastePlainText": "粘贴为纯文本",
      "image": "插入图片",
      "mathInline": "行内公式",
      "mathDisplay": "块级公式",
      "mermaid": "插入图表（Mermaid）",
      "footnote": "插入脚注",
      "focusMode": "焦点模式：突出当前块，淡化其余内容。",
      "typewriterFollow": "打字机跟随：光标行固定在同一位置（可在右侧栏调整）"
    }
  }
};

export type EditorMessages = typeof messages;
export default messages;
