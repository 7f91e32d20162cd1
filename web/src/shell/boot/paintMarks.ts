// Start-up marks taken at painted frames: the task after the next animation
// frame runs once that frame has been drawn, so a mark put down there times
// what the user sees, not when the DOM was written.
import { markMilestone } from "../../base/milestones";

export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(0);
    }),
  );
}

const DOCUMENT_TEXT = '[data-testid="markdown-editor"] .ProseMirror';

/**
 * Marks "boot.documentPainted" at the first painted frame that shows a
 * document's text in the editor. Watches the page only until then, or
 * until `patienceMs` have passed (a start with no document).
 */
export function watchDocumentPaint(root: Node, patienceMs = 60_000, mark = markMilestone): () => void {
  let observer: MutationObserver | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const stop = () => {
    observer?.disconnect();
    observer = null;
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const check = () => {
    const shown = (root as ParentNode).querySelector?.(DOCUMENT_TEXT);
    if (!shown || !shown.textContent?.trim()) return;
    stop();
    void afterNextPaint().then(() => mark("boot.documentPainted"));
  };
  observer = new MutationObserver(check);
  observer.observe(root, { childList: true, subtree: true, characterData: true });
  timer = setTimeout(stop, patienceMs);
  check();
  return stop;
}
