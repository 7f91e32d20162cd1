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
  "ai": {
    "vendor": {
      "deepseek": "DeepSeek",
      "moonshot": "Moonshot / Kimi",
      "zhipu": "智谱 GLM",
      "qwen": "通义千问（兼容模式）",
      "openai": "OpenAI",
      "groq": "Groq",
      "anthropic": "Anthropic",
      "ollama": "Ollama（本地）"
    },
    "corsHint": {
      "anthropic": "需要额外请求头 anthropic-dangerous-direct-browser-access: true（本工具已自动附加）。",
      "ollama": "Ollama 默认拒绝浏览器直连：需设置环境变量 OLLAMA_ORIGINS=* 后重启服务。"
    },
    "error": {
      "auth": "API Key 无效或已过期。",
      "rate": "触发限流（429），请稍后再试。",
      "model": "模型不存在，或 Base URL 填写有误（404）。",
      "cors": "该端点不允许浏览器直接访问。若使用 Ollama，请设置环境变量 OLLAMA_ORIGINS=* 后重启。",
      "network": "网络请求失败或超时，请检查网络连通性。",
      "aborted": "已取消（已产生的 token 仍会计费）。",
      "server": "服务端错误（5xx），请稍后重试。",
      "unknown": "请求失败，请重试或检查配置。"
    },
    "action": {
      "polish": "AI 润色",
      "polishDesc": "让选中段落更清晰、更简洁，不改变原意",
      "dialectize": "转为本地方言",
      "dialectizeDesc": "把通用 Markdown 改写为本编辑器的私有语法",
      "expand": "扩写",
      "expandDesc": "把选中的段落扩写得更详细、有例子",
      "proseToTable": "散文转表格",
      "proseToTableDesc": "把选中的散文改写成结构化的 Markdown 表格",
      "tableToMermaid": "表格转图表",
      "tableToMermaidDesc": "把选中的表格转成 Mermaid 图（流程图/时序图等）",
      "footnote": "转为脚注",
      "footnoteDesc": "把选中文本改写成脚注引用并附上脚注定义",
      "continue": "续写",
      "continueDesc": "从光标处续写，延续语气与风格",
      "shorten": "缩写",
      "shortenDesc": "把选中段落压缩，保留核心意思",
      "proofread": "纠错",
      "proofreadDesc": "校对语法、拼写与标点，不改原意"
    },
    "toolbar": {
      "entry": "AI 助手"
    },
    "contextMenu": {
      "root": "AI"
    },
    "panel": {
      "pickTitle": "选择动作",
      "title": "AI 助手",
      "tokens": "本次消耗 ~{{count}} tokens",
      "pickHint": "选择一个 AI 动作（自定义动作也会在此出现）。",
      "close": "关闭",
      "notConfigured": "尚未配置 AI 服务，请先在「设置」中选择服务商并填写 API Key。",
      "noKey": "尚未填写 API Key，请在「设置」中填写。",
      "keyringFailed": "无法从系统钥匙串读取 API Key：{{detail}}",
      "originNotAdmitted": "本窗口尚不允许连接这个服务地址，请重新加载窗口后再试。",
      "streaming": "生成中…",
      "accept": "接受",
      "retry": "重试",
      "copy": "复制",
      "cancel": "取消"
    },
    "redirect": {
      "title": "原文已变化，请选择写入位置",
      "desc": "你选中的内容已与发起请求时不同，无法自动定位。",
      "replaceCurrent": "替换当前选区",
      "insertAtCursor": "插入到光标处"
    },
    "settings": {
      "vendor": "服务商",
      "custom": "自定义",
      "model": "模型",
      "modelPlaceholder": "选择或输入模型名",
      "fetchModels": "拉取模型",
      "apiKey": "API Key",
      "apiKeyPlaceholder": "填写后点击「测试连接」",
      "test": "测试连接",
      "testing": "测试中…",
      "testOk": "连接成功",
      "reloadToConnect": "新的服务地址在重新加载窗口后才能连接。",
      "reload": "重新加载",
      "customForm": {
        "name": "名称",
        "baseURL": "Base URL",
        "protocol": "协议",
        "model": "默认模型",
        "add": "添加",
        "delete": "删除"
      }
    }
  }
};

export type EditorMessages = typeof messages;
export default messages;
