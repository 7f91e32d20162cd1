// The two copy commands: the open document as inline-style HTML, and as
// WeChat-ready HTML, put on the clipboard as both its HTML and its text.
import { writeClipboard } from "../editor/clipboard/clipboard";
import { translate } from "../i18n";
import { runExclusive, type Notice } from "../ui/actions";
import { extractInlineHtml, type InlineResult } from "./inlineHtml";
import type { PendingClipboardWrite } from "./pendingClipboard";
import { buildWechatHtml } from "./wechat";
import { scopedLog } from "../base/logger";
// Its lines carry their scope in their own texts.
const rawLog = scopedLog(null);

const t = (key: string) => translate(key);

const REFUSALS: Record<Extract<InlineResult, { ok: false }>["reason"], () => Notice> = {
  "editor-not-ready": () => ({ level: "error", title: t("editor:inlineHtml.notReady") }),
  "content-empty": () => ({ level: "warning", title: t("editor:inlineHtml.empty") }),
  "extract-empty": () => ({ level: "warning", title: t("editor:inlineHtml.extractEmpty") }),
};

type Produced = { ok: true; html: string; failures?: readonly unknown[] } | Extract<InlineResult, { ok: false }>;

async function copyAs(
  scope: string,
  doneKey: string,
  produce: () => Promise<Produced>,
  pending: PendingClipboardWrite | null,
): Promise<boolean> {
  let copied = false;
  const failed = (): Notice => ({ level: "error", title: t("editor:inlineHtml.failed") });
  let outcome: Awaited<ReturnType<typeof runExclusive>>;
  try {
    outcome = await runExclusive({ label: t("editor:inlineHtml.copying"), mask: true, onThrow: failed }, async () => {
      const result = await produce();
      if (!result.ok) return { status: "failed", notice: REFUSALS[result.reason]() };
      const written = pending
        ? await pending.supply(result.html, result.html)
        : await writeClipboard(result.html, result.html);
      if (!written) return { status: "failed", notice: failed() };
      copied = true;
      const unrendered = result.failures?.length ?? 0;
      if (unrendered)
        return {
          status: "done",
          notice: {
            level: "warning",
            title: t(doneKey),
            description: translate("editor:inlineHtml.unrendered", { count: unrendered }),
          },
        };
      return { status: "done", notice: { level: "success", title: t(doneKey) } };
    });
  } finally {
    // Whatever ended the command before the content was handed over gives the write up.
    pending?.abandon();
  }
  if (outcome === "refused") return false;
  if (!copied) rawLog.warn(`[${scope}] 未写入剪贴板：${outcome.notice?.title ?? outcome.status}`);
  return copied;
}

/** Copies the open document as inline-style HTML; true when the clipboard was written. */
export function copyInlineHtml(pending: PendingClipboardWrite | null = null): Promise<boolean> {
  return copyAs("copy-inline-html", "editor:copyHtml.copied", () => extractInlineHtml(), pending);
}

/** Copies the open document as WeChat-ready HTML; true when the clipboard was written. */
export function copyWechatHtml(pending: PendingClipboardWrite | null = null): Promise<boolean> {
  return copyAs("copy-wechat", "editor:copyWechat.copied", () => buildWechatHtml(), pending);
}
