// Texts of the "documents" namespace in simplified Chinese, the reference language:
// every other language holds exactly these keys. Filled by the features that use it.
const messages = {
  "untitled": "未命名文档",
  "recovered": "恢复的文档",
  "externalChanged": "文档已在外部被修改",
  "externalChangedDesc": "文件在外部被修改。重新加载会丢弃当前改动；保留我的版本将忽略外部改动；另存为可保存到新文件。",
  "keepMine": "保留我的版本",
  "saveAsNew": "另存为",
  "reloadExternal": "重新加载",
  "diskUnreachable": "这个文件读不到了",
  "diskUnreachableDesc": "{{path}} 无法读取（可能被改名、移动或删除），你的改动仍在编辑器中。可另存到其他位置，或在此位置新建文档（原文件不会找回）。",
  "createHere": "在此新建",
  "exportingMarkdown": "正在导出 Markdown…",
  "draftMirrorFailedTitle": "草稿未能安全驻留",
  "draftMirrorFailedDesc": "无法写入本地恢复文件，已取消退出或刷新。请检查本地数据目录的写入权限后重试。",
  "draftMirrorRetry": "重试恢复",
  "draftMirrorRecovered": "草稿镜像已恢复，可以重新退出",
};

export type DocumentsMessages = typeof messages;
export default messages;
