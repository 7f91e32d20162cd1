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
  }
};

export type EditorMessages = typeof messages;
export default messages;
