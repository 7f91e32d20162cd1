// Texts of the "shell" namespace in simplified Chinese, the reference language:
// every other language holds exactly these keys.
const messages = {
  "settings": {
    "title": "设置",
    "tabs": {
      "editor": "编辑",
      "clipboard": "复制",
      "zenMode": "禅模式",
      "integration": "系统集成",
      "ai": "AI",
      "wechat": "公众号"
    },
    "codeHighlightTheme": "代码块高亮主题",
    "editor": {
      "title": "编辑行为",
      "inputRules": "所见即所得",
      "inputRulesHint": "开启时为所见即所得模式，关闭后输入一律按字面保留。",
      "spellcheck": "拼写检查",
      "spellcheckHint": "为疑似拼写错误的单词显示红色下划线；中文内容误报较多。",
      "imageCompression": "图片压缩（导出时）",
      "imageCompressionHint": "导出单页 HTML / PDF 时压缩超过 100KB 的图片，不影响原图；动图（GIF/APNG/动态 WebP）不压缩。改动在下次导出生效。",
      "imageCompressionQuality": "压缩质量",
      "outputFormat": "输出格式",
      "outputFormatOriginal": "原图格式",
      "maxDimension": "最长边（像素）",
      "keepSize": "保持原图宽高",
      "keepSizeHint": "只降低画质、不缩放尺寸。",
      "keepExif": "保留 EXIF",
      "keepExifHint": "仅对 JPEG 有效；选择 WebP 时不可用。EXIF 可能含拍摄位置等敏感信息。"
    },
    "clipboard": {
      "title": "复制",
      "format": "默认复制格式",
      "formatHint": "Markdown 保留语法标记；纯文本只保留文字。",
      "plain": "纯文本"
    },
    "zenMode": {
      "title": "禅模式布局",
      "follow": "保持当前",
      "show": "显示",
      "hide": "隐藏",
      "topBar": "顶部菜单栏（整条通栏）",
      "topBarHint": "进入禅模式时顶部菜单栏的显示方式。",
      "tabBar": "标签条",
      "tabBarHint": "进入禅模式时文档标签条的显示方式。",
      "toolbar": "主工具栏",
      "toolbarHint": "进入禅模式时格式工具栏的显示方式。",
      "rightSider": "右侧栏",
      "rightSiderHint": "进入禅模式时右侧主题与属性栏的显示方式。",
      "leftSider": "左侧栏",
      "leftSiderHint": "进入禅模式时左侧文档与工作区栏的显示方式。",
      "fullscreen": "进入时全屏",
      "fullscreenHint": "进入禅模式时自动全屏，退出时恢复进入前的状态；原本已在全屏则不作改动。"
    },
    "integration": {
      "title": "系统集成",
      "fileAssociation": "Markdown 默认打开方式",
      "alreadyDefault": "当前已是 Markdown 文件（.md / .markdown）的默认打开方式",
      "notDefault": "尚未关联到本应用，可一键设为默认打开方式",
      "setDefault": "设为默认",
      "needsUserAction": "已被「{{app}}」占用，请在系统设置中改为本应用",
      "openSystemSettings": "去系统设置",
      "notInstalled": "仅安装版本可用：开发模式不注册文件关联",
      "readFailed": "读取系统状态失败",
      "closeAction": "关闭窗口时",
      "closeActionHint": "决定点击关闭按钮时的动作。",
      "closeAsk": "每次询问",
      "closeMinimize": "最小化到托盘",
      "closeQuit": "退出应用",
      "saveMode": "保存方式",
      "saveModeHint": "选择手动保存或自动保存。",
      "saveManual": "手动保存（默认）",
      "saveAuto": "自动保存",
      "keepBackups": "保留上一版备份文件",
      "keepBackupsHint": "每次保存后，在文档旁边保留一份上一版（`<文件名>.ravlobak`），使「恢复上一版」可用。",
      "updateTelemetry": "上报更新结果（仅版本信息）",
      "updateTelemetryHint": "只上报版本号、平台、更新处于哪一步（如下载失败）和一个随机安装标识；不含文章、路径或设备信息。它是我们判断「新版有没有真的装到用户机器上」的唯一依据，可以随时关闭。"
    },
    "ai": {
      "title": "AI",
      "enable": "启用 AI 能力",
      "enableDesc": "关闭时不会加载任何 AI 代码，也不会发出任何请求",
      "providerRequired": "请先选择服务商并填写 API Key。",
      "globalPrompt": "全局提示词",
      "baseSystemHint": "追加在所有动作的系统提示之前；留空则不追加。",
      "baseSystemPlaceholder": "可选：所有动作共用的系统前缀（如“你是严谨的技术文档助手”）",
      "rolePreset": "套用角色预设",
      "rolePresets": {
        "professional": "严谨技术文档助手",
        "popularizer": "口语化科普作者",
        "enNative": "英文母语润色师",
        "formal": "中文公文口吻"
      },
      "enforceOutputLanguage": "使用配置的输出语言",
      "keepLangOffHint": "关闭后，模型可能把内容翻译成其它语言。",
      "outputLanguage": "输出语言（兜底）",
      "outputLanguageHint": "当输入无语言信号时（如空白文档）使用的默认输出语言。",
      "followUi": "跟随界面",
      "contextWindow": "上下文窗口",
      "contextWindowHint": "续写/生成读取的光标前后字符数，越大越能参考更远的前文（默认 2000）。",
      "defaultTemperature": "默认温度",
      "defaultTemperatureHint": "所有动作未单独设定温度时的默认值（0–2，越低越确定、越高越发散）。"
    },
    "wechat": {
      "title": "公众号",
      "intro": "直接发布到公众号需要账号的 AppID 与 AppSecret，并把本机的公网 IP 加入账号的 IP 白名单。AppSecret 只保存在本机的系统凭据存储中，建议使用受限、可随时重置的凭据；内容通过一次 HTTPS 请求直接发往微信，不经过其它服务器。",
      "defaultAuthor": "默认作者",
      "overwriteLastDraft": "覆盖上次的草稿",
      "overwriteLastDraftDesc": "再次发布同一文档时更新上次创建的草稿，而不是新建一篇。",
      "allowExternalImages": "允许外链图片",
      "allowExternalImagesDesc": "发布时下载文中的网络图片并上传到公众号；关闭时含外链图片的文章不能发布。"
    }
  },
  "workspace": {
    "revealFailed": "无法在文件夹中显示「{{path}}」",
    "openWithSystemFailed": "无法用系统程序打开「{{path}}」",
    "media": {
      "resourceRenameEmpty": "文件名不能为空"
    },
    "insertNoDoc": "未打开文档，无法插入所选条目。请先打开文档。",
    "insertFrontmatter": "光标选中的是文档属性，请将光标移入正文后插入。",
    "copiedReference": "已复制 {{count}} 条引用"
  }
};

export type ShellMessages = typeof messages;
export default messages;
