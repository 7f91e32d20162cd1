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
  "clipboard": {
    "copyingMarkdown": "正在复制为 Markdown…",
    "copyingPlain": "正在复制为纯文本…",
    "copiedMarkdown": "已复制为 Markdown",
    "copiedPlain": "已复制为纯文本",
    "copyFailed": "复制失败，请重试",
    "tocExternalAnchorHint": "已复制目录。粘贴到外部页面时，目标标题若未设置锚点则无法跳转；需要可跳转目录请使用「复制为内联样式 HTML」。"
  },
  "contextMenu": {
    "clipboardReadFailed": "剪贴板读取失败，请检查权限",
    "convertAutolinkToLink": "转为显式链接"
  },
  "blockHandle": {
    "tip": "点击打开菜单，按住拖动",
    "insertAbove": "在上方插入段落",
    "insertBelow": "在下方插入段落",
    "moveUp": "上移",
    "moveDown": "下移",
    "duplicate": "创建副本",
    "copyMarkdown": "复制为 Markdown",
    "convertTo": "转换为",
    "convertToParagraph": "段落",
    "convertToHeading": "标题",
    "convertToBlockquote": "引用",
    "convertToCodeBlock": "代码块",
    "convertToBulletList": "无序列表",
    "convertToOrderedList": "有序列表",
    "convertToTaskList": "任务列表",
    "delete": "删除"
  },
  "entryDrop": {
    "foldersOnly": "文件夹不能作为正文引用。请选择文档或附件。",
    "outsideBody": "当前落点不在正文，请将条目拖到文字之间。"
  },
  "reference": {
    "anchorNotFound": "未找到对应标题的锚点",
    "targetMissing": "链接目标不存在：{{path}}",
    "executableBlocked": "这条引用指向一个可执行文件，编辑器不会替你启动它：{{path}}",
    "openFailed": "无法打开此位置：{{path}}",
    "desktopOnly": "相对路径链接仅在桌面端打开文件时可用",
    "blocked": "该引用使用了不受支持的协议，已被安全策略拦截"
  },
  "linkTooltip": {
    "copyLink": "复制链接",
    "copied": "链接已复制",
    "urlPlaceholder": "输入链接地址..."
  },
  "copyHtml": {
    "copied": "已复制为内联样式 HTML"
  },
  "copyWechat": {
    "copied": "已复制，去公众号后台粘贴即可"
  },
  "inlineHtml": {
    "copying": "正在复制为内联样式 HTML…",
    "failed": "复制失败，请重试",
    "notReady": "编辑器尚未就绪",
    "empty": "编辑器内容为空，无内容可复制",
    "extractEmpty": "提取结果为空"
  }
};

export type EditorMessages = typeof messages;
export default messages;
