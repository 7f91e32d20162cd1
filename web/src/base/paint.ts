// Waiting for the engine to have drawn the page's next frame.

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
      if (typeof MessageChannel === "undefined") return void setTimeout(resolve, 0);
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        resolve();
      };
      channel.port2.postMessage(null);
    });
  });
}
