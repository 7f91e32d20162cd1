// Copies of block content through the window's one-at-a-time action runner:
// an image (diagram or formula PNG) or a text (code, formula source,
// MathML), each with its progress label and closing notice.
import { translate } from "../../i18n";
import { runExclusive } from "../../ui/actions";

async function copyThrough(label: string, doneTitle: string, write: () => Promise<void>): Promise<boolean> {
  let ok = false;
  await runExclusive(
    { label, onThrow: () => ({ level: "warning", title: translate("editor:clipboard.copyFailed") }) },
    async () => {
      try {
        await write();
      } catch {
        return { status: "failed", notice: { level: "warning", title: translate("editor:clipboard.copyFailed") } };
      }
      ok = true;
      return { status: "done", notice: { level: "success", title: doneTitle } };
    },
  );
  return ok;
}

/** Puts a PNG on the clipboard as one "image/png" item. */
export function copyImageAction({
  label,
  doneTitle,
  blob,
}: {
  label: string;
  doneTitle: string;
  blob: Blob;
}): Promise<boolean> {
  return copyThrough(label, doneTitle, async () => {
    if (typeof ClipboardItem === "undefined" || !navigator.clipboard?.write) throw new Error("clipboard unavailable");
    await navigator.clipboard.write([new ClipboardItem({ "image/png": blob })]);
  });
}

export function copyTextAction({
  label,
  doneTitle,
  text,
}: {
  label: string;
  doneTitle: string;
  text: string;
}): Promise<boolean> {
  return copyThrough(label, doneTitle, async () => {
    if (!navigator.clipboard?.writeText) throw new Error("clipboard unavailable");
    await navigator.clipboard.writeText(text);
  });
}

/** Saves a blob under a file name through the page's download. */
export function downloadBlob(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
