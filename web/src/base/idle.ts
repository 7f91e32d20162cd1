// Idle callbacks with a timer fallback: the web engine the program embeds
// has no requestIdleCallback.

type IdleWindow = Window & {
  requestIdleCallback?: (cb: () => void, opts?: { timeout: number }) => number;
  cancelIdleCallback?: (handle: number) => void;
};

/** Runs `task` when the browser is idle (at most `timeout` ms later), else after `fallbackMs`; answers a cancel function. */
export function whenIdle(task: () => void, timeout: number, fallbackMs: number): () => void {
  const w = (typeof window === "undefined" ? undefined : window) as IdleWindow | undefined;
  if (w?.requestIdleCallback && w.cancelIdleCallback) {
    const handle = w.requestIdleCallback(task, { timeout });
    return () => w.cancelIdleCallback?.(handle);
  }
  const handle = setTimeout(task, fallbackMs);
  return () => clearTimeout(handle);
}
