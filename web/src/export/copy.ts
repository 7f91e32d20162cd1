// The two copy commands: the open document as inline-style HTML, and as
// WeChat-ready HTML, put on the clipboard as both its HTML and its text.
import { writeClipboard } from "../editor/clipboard/clipboard";
import { translate } from "../i18n";
import { runExclusive, type Notice } from "../ui/actions";
import { extractInlineHtml, type InlineResult } from "./inlineHtml";
import { buildWechatHtml } from "./wechat";

const t = (key: string) => translate(key);

const REFUSALS: Record<Extract<InlineResult, { ok: false }>["reason"], () => Notice> = {
  "editor-not-ready": () => ({ level: "error", title: t("editor:inlineHtml.notReady") }),
  "content-empty": () => ({ level: "warning", title: t("editor:inlineHtml.empty") }),
  "extract-empty": () => ({ level: "warning", title: t("editor:inlineHtml.extractEmpty") }),
};

async function copyAs(scope: string, doneKey: string, produce: () => Promise<{ ok: true; html: string } | Extract<InlineResult, { ok: false }>>): Promise<boolean> {
  let copied = false;
  const failed = (): Notice => ({ level: "error", title: t("editor:inlineHtml.failed") });
  const outcome = await runExclusive({ label: t("editor:inlineHtml.copying"), mask: true, onThrow: failed }, async () => {
    const result = await produce();
    if (!result.ok) return { status: "failed", notice: REFUSALS[result.reason]() };
    if (!(await writeClipboard(result.html, result.html))) return { status: "failed", notice: failed() };
    copied = true;
    return { status: "done", notice: { level: "success", title: t(doneKey) } };
  });
  if (outcome === "refused") return false;
  if (!copied) console.warn(`[${scope}] 未写入剪贴板：${outcome.notice?.title ?? outcome.status}`);
  return copied;
}

/** Copies the open document as inline-style HTML; true when the clipboard was written. */
export function copyInlineHtml(): Promise<boolean> {
  return copyAs("copy-inline-html", "editor:copyHtml.copied", () => extractInlineHtml());
}

/** Copies the open document as WeChat-ready HTML; true when the clipboard was written. */
export function copyWechatHtml(): Promise<boolean> {
  return copyAs("copy-wechat", "editor:copyWechat.copied", () => buildWechatHtml());
}
