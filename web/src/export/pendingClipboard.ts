import { scopedLog } from "../base/logger";
const log = scopedLog("clipboard");
// A clipboard write begun inside the user's click, before the content
// exists: the engine counts a write as the user's only while the click is
// fresh (a write a second or more after it is refused), and the copy
// commands first load their code and render the document. The write is
// started at once with promises of the content, which the command fulfils
// when it has produced the HTML.

export interface PendingClipboardWrite {
  /** Hands the content to the write begun earlier; answers whether the clipboard took it. */
  supply(text: string, html: string): Promise<boolean>;
  /** Nothing is copied after all: the write is given up. */
  abandon(): void;
}

/** Begins a write of HTML and text; null where the engine cannot write a promised clipboard item. */
export function beginClipboardWrite(): PendingClipboardWrite | null {
  const clipboard = typeof navigator !== "undefined" ? navigator.clipboard : undefined;
  if (!clipboard?.write || typeof ClipboardItem === "undefined") return null;
  let give!: (blobs: { text: Blob; html: Blob }) => void;
  let refuse!: (reason: Error) => void;
  const content = new Promise<{ text: Blob; html: Blob }>((resolve, reject) => {
    give = resolve;
    refuse = reject;
  });
  // A write given up rejects its promises; nothing waits for them then.
  content.catch(() => undefined);
  let written: Promise<boolean>;
  try {
    written = clipboard
      .write([
        new ClipboardItem({ "text/html": content.then((c) => c.html), "text/plain": content.then((c) => c.text) }),
      ])
      .then(
        () => true,
        (error: unknown) => {
          log.warn("写入剪贴板失败:", error);
          return false;
        },
      );
  } catch (error) {
    log.warn("无法开始写入剪贴板:", error);
    return null;
  }
  let settled = false;
  return {
    supply(text, html) {
      if (!settled)
        give({ text: new Blob([text], { type: "text/plain" }), html: new Blob([html], { type: "text/html" }) });
      settled = true;
      return written;
    },
    abandon() {
      if (!settled) refuse(new Error("nothing to copy"));
      settled = true;
    },
  };
}
