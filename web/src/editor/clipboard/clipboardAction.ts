// Copying through the window's action runner: the payload is awaited, its
// text (and HTML, when given, as a second format) goes to the system
// clipboard, falling back to the document's copy command for text alone.
import { translate } from "../../i18n";
import { runExclusive } from "../../shell/actions";

export interface ClipboardPayload {
  text: string;
  html?: string;
}

async function writeClipboard({ text, html }: ClipboardPayload): Promise<void> {
  const clipboard = typeof navigator === "undefined" ? undefined : navigator.clipboard;
  try {
    if (html && clipboard?.write && typeof ClipboardItem !== "undefined") {
      await clipboard.write([
        new ClipboardItem({
          "text/plain": new Blob([text], { type: "text/plain" }),
          "text/html": new Blob([html], { type: "text/html" }),
        }),
      ]);
      return;
    }
    if (clipboard?.writeText) {
      await clipboard.writeText(text);
      return;
    }
  } catch (error) {
    console.warn("[clipboard] 系统剪贴板写入失败，改用复制命令:", error);
  }
  copyWithCommand(text);
}

function copyWithCommand(text: string): void {
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.opacity = "0";
  document.body.appendChild(area);
  const focused = document.activeElement as HTMLElement | null;
  try {
    area.select();
    if (!document.execCommand("copy")) throw new Error("copy command refused");
  } finally {
    area.remove();
    focused?.focus?.();
  }
}

/** Runs one exclusive action that copies the payload; answers whether it was copied. */
export async function copyToClipboardAction(options: {
  label: string;
  doneTitle: string;
  doneDescription?: string;
  payload: () => Promise<ClipboardPayload> | ClipboardPayload;
}): Promise<boolean> {
  const failed = () => ({ level: "warning" as const, title: translate("editor:clipboard.copyFailed") });
  const result = await runExclusive({ label: options.label, onThrow: failed }, async () => {
    const payload = await options.payload();
    await writeClipboard(payload);
    return { status: "done", notice: { level: "success", title: options.doneTitle, description: options.doneDescription ?? null } };
  });
  return result !== "refused" && result.status === "done";
}
