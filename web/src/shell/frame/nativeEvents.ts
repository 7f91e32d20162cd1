import { scopedLog } from "../../base/logger";
const log = scopedLog("frame");
// Native window events the frame follows, registered one after another in
// a fixed order once the event interface has loaded; nothing stays
// registered after the frame has gone, even when it goes while the
// registration is still under way.

export type EventHandler = (payload: unknown) => void;

export type Listen = (event: string, handler: (e: { payload: unknown }) => void) => Promise<() => void>;

export function listenInOrder(
  load: () => Promise<Listen>,
  events: ReadonlyArray<readonly [string, EventHandler]>,
): () => void {
  let stopped = false;
  const unlisteners: Array<() => void> = [];
  void (async () => {
    try {
      const listen = await load();
      for (const [event, handler] of events) {
        if (stopped) return;
        const unlisten = await listen(event, (e) => handler(e.payload));
        if (stopped) unlisten();
        else unlisteners.push(unlisten);
      }
    } catch (e) {
      log.warn("原生窗口事件监听失败:", e);
    }
  })();
  return () => {
    stopped = true;
    for (const unlisten of unlisteners.splice(0)) unlisten();
  };
}
