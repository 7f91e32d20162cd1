// Waiting for the page's next task, and for the engine to have drawn its next frame.

/**
 * Resolves in a task of its own after the page's waiting work (input,
 * frames, timers) had its turn. A posted message, not a zero timeout: nested
 * timeouts are held back to 4 ms each, which over the hundreds of slices of
 * a long document's open adds up to a good part of a second.
 */
export function nextTask(): Promise<void> {
  if (typeof MessageChannel === "undefined") return new Promise((resolve) => setTimeout(resolve, 0));
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/**
 * Resolves in a task after the page's next frame was painted, or after
 * `capMs` when no frame comes (none does while the window is hidden). The
 * task is a posted message's, not a zero timeout's, which the engine may
 * hold back.
 */
export function afterPaint(capMs: number): Promise<void> {
  if (typeof requestAnimationFrame !== "function") return Promise.resolve();
  return new Promise((resolve) => {
    const cap = setTimeout(resolve, capMs);
    requestAnimationFrame(() => {
      clearTimeout(cap);
      void nextTask().then(resolve);
    });
  });
}
