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
  "openingFileByPath": "正在打开文件…",
  "fileNotOpenable": "无法打开该文件（不存在或无访问权限）",
  "imported": "已导入「{{title}}」",
  "locationOccupied": "该文件已关联到另一篇文档，请改选其他位置后再保存",
  "reloadFailedKeepContent": "无法读取磁盘正文，已保留当前内容与草稿。",
  "exported": "已导出「{{title}}」",
  "exportFailed": "导出失败，请重试",
  "emptyClosedTitle": "没有打开的文档",
  "loadingList": "正在读文档列表…",
  "tabUnsaved": "未保存",
  "openDocuments": "已打开的文档",
  "recoveredDrafts": {
    "title": "上次未保存的草稿",
    "desc": "这些文档在上次退出前还有未保存的改动。恢复后可以继续编辑并保存。",
    "restore": "恢复",
  },
};

export type DocumentsMessages = typeof messages;
export default messages;
