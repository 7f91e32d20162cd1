// The open-file inbox: how files the native window router hands this window
// reach the application frame, whether they come before or after it mounts.
import { isNativeShell, listen } from "../../bridge/host";
import { takePendingOpenFiles } from "../../bridge/commands";
import { scopedLog } from "../../base/logger";
const log = scopedLog("open-file");

export type OpenFileSink = (paths: string[]) => void;

export interface InboxHost {
  listen(event: string, handler: (e: { payload: unknown }) => void): Promise<unknown>;
  takePendingOpenFiles(): Promise<unknown>;
}

export function createOpenFileInbox(native: () => boolean, loadHost: () => Promise<InboxHost>) {
  let queue: string[] = [];
  let sink: OpenFileSink | null = null;
  let started: Promise<void> | null = null;

  function enqueueOpenPaths(paths: unknown): void {
    const list = Array.isArray(paths) ? paths.filter((p): p is string => typeof p === "string") : [];
    if (list.length === 0) return;
    if (sink) sink([...list]);
    else queue.push(...list);
  }

  function drainOpenFileInbox(): string[] {
    const drained = queue;
    queue = [];
    return drained;
  }

  /** The files waiting for the frame, left waiting. */
  function pendingOpenPaths(): string[] {
    return [...queue];
  }

  function setOpenFileInboxSink(next: OpenFileSink | null): void {
    sink = next;
    if (sink) {
      const waiting = drainOpenFileInbox();
      if (waiting.length > 0) sink(waiting);
    }
  }

  function startDesktopOpenFileInbox(): Promise<void> {
    if (!started) {
      started = (async () => {
        if (!native()) return;
        try {
          const host = await loadHost();
          // Listen before asking for the queue: the native side marks the
          // window ready when it is asked and sends later files as events.
          await host.listen("open-markdown-files", (e) => enqueueOpenPaths(e.payload ?? []));
          let pending: unknown = [];
          try {
            pending = await host.takePendingOpenFiles();
          } catch {
            pending = [];
          }
          enqueueOpenPaths(pending);
        } catch (e) {
          log.warn("打开文件收件箱启动失败，双击打开将不可用:", e);
        }
      })();
    }
    return started;
  }

  return { enqueueOpenPaths, drainOpenFileInbox, pendingOpenPaths, setOpenFileInboxSink, startDesktopOpenFileInbox };
}

// Its host calls come with the entry script, which takes the files at once
// at a first start (firstDocument.ts): nothing to fetch before asking.
const inbox = createOpenFileInbox(isNativeShell, async () => ({ listen, takePendingOpenFiles }));

export const enqueueOpenPaths = inbox.enqueueOpenPaths;
export const drainOpenFileInbox = inbox.drainOpenFileInbox;
export const pendingOpenPaths = inbox.pendingOpenPaths;
export const setOpenFileInboxSink = inbox.setOpenFileInboxSink;
export const startDesktopOpenFileInbox = inbox.startDesktopOpenFileInbox;
