// The documents feature's user-visible texts, through the page's language
// service; the simplified Chinese text stands in before the service is up.
import { translate } from "../i18n";

export const DOCUMENT_TEXTS = {
  "documents:untitled": "未命名文档",
  "documents:recovered": "恢复的文档",
  "documents:externalChanged": "文档已在外部被修改",
  "documents:externalChangedDesc":
    "文件在外部被修改。重新加载会丢弃当前改动；保留我的版本将忽略外部改动；另存为可保存到新文件。",
  "documents:keepMine": "保留我的版本",
  "documents:saveAsNew": "另存为",
  "documents:reloadExternal": "重新加载",
  "documents:diskUnreachable": "这个文件读不到了",
  "documents:diskUnreachableDesc":
    "{{path}} 无法读取（可能被改名、移动或删除），你的改动仍在编辑器中。可另存到其他位置，或在此位置新建文档（原文件不会找回）。",
  "documents:createHere": "在此新建",
  "documents:exportingMarkdown": "正在导出 Markdown…",
  "documents:draftMirrorFailedTitle": "草稿未能安全驻留",
  "documents:draftMirrorFailedDesc": "无法写入本地恢复文件，已取消退出或刷新。请检查本地数据目录的写入权限后重试。",
  "documents:draftMirrorRetry": "重试恢复",
  "documents:draftMirrorRecovered": "草稿镜像已恢复，可以重新退出",
  "editor:core.saveFailedShort": "保存失败",
  "common:cancel": "取消",
} as const;

export type DocumentTextKey = keyof typeof DOCUMENT_TEXTS;

const fill = (template: string, vars: Record<string, string>) =>
  template.replace(/\{\{(\w+)\}\}/g, (_m, name: string) => vars[name] ?? "");

export function documentText(key: DocumentTextKey, vars: Record<string, string> = {}): string {
  const fallback = DOCUMENT_TEXTS[key];
  const translated = translate(key, { defaultValue: fallback, ...vars });
  // Before the language service is up it answers the bare key.
  if (!translated || translated === key || translated === key.replace(/^[^:]*:/, "")) return fill(fallback, vars);
  return translated;
}
