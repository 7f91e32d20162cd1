// The page's side of the cross-window "state-changed" signal. A window that
// saved shared state announces its kind; the native side sends the event to
// every window, this one included, and each window's handlers for that kind
// read their state again.
import { invoke, isNativeShell, listen, type HostEvent, type Unlisten } from "../bridge/host";
import { scopedLog } from "../base/logger";
const log = scopedLog("stateSync");

export type StateSyncKind = "preferences" | "theme" | "custom-theme" | "workspace-config" | "update";

export const STATE_SYNC_KINDS: readonly StateSyncKind[] = [
  "preferences",
  "theme",
  "custom-theme",
  "workspace-config",
  "update",
];

export type StateSyncHandler = () => void | Promise<void>;

export interface StateSyncDeps {
  isNativeShell(): boolean;
  listen(event: string, handler: (e: HostEvent) => void): Promise<Unlisten>;
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
}

export interface StateSync {
  onStateChanged(kind: StateSyncKind, handler: StateSyncHandler): () => void;
  startStateSync(): Promise<void>;
  announceStateChange(kind: StateSyncKind): void;
  /** Runs the handlers of an event's payload, as the subscription does. */
  dispatch(payload: unknown): void;
}

const isKnownKind = (kind: unknown): kind is StateSyncKind =>
  typeof kind === "string" && (STATE_SYNC_KINDS as readonly string[]).includes(kind);

export function createStateSync(deps: StateSyncDeps): StateSync {
  const handlers = new Map<StateSyncKind, Set<StateSyncHandler>>();
  let start: Promise<void> | null = null;

  const report = (kind: StateSyncKind, error: unknown) => log.warn(`${kind} 处理器失败:`, error);

  const dispatch = (payload: unknown) => {
    const kind = payload && typeof payload === "object" ? (payload as { kind?: unknown }).kind : undefined;
    if (!isKnownKind(kind)) return;
    const set = handlers.get(kind);
    if (!set) return;
    // A copy, so a handler may unregister itself (or another) mid-dispatch.
    for (const handler of [...set]) {
      try {
        const pending = handler();
        if (pending && typeof (pending as Promise<void>).then === "function") {
          (pending as Promise<void>).catch((e) => report(kind, e));
        }
      } catch (e) {
        report(kind, e);
      }
    }
  };

  return {
    onStateChanged(kind, handler) {
      let set = handlers.get(kind);
      if (!set) {
        set = new Set();
        handlers.set(kind, set);
      }
      set.add(handler);
      return () => {
        const current = handlers.get(kind);
        if (!current) return;
        current.delete(handler);
        if (current.size === 0) handlers.delete(kind);
      };
    },

    startStateSync() {
      if (start) return start;
      if (!deps.isNativeShell()) {
        start = Promise.resolve();
        return start;
      }
      start = Promise.resolve()
        .then(() => deps.listen("state-changed", (e) => dispatch(e.payload)))
        .then(
          () => undefined,
          (e) => {
            // Back to "not started": a later start may try again; until then
            // this window follows the others only when it re-reads on its own.
            start = null;
            log.warn("跨窗状态信号不可用（各窗不再即时跟随）:", e);
          },
        );
      return start;
    },

    announceStateChange(kind) {
      if (!deps.isNativeShell()) return;
      deps.invoke("notify_state_changed", { kind }).catch((e) => {
        log.error("状态变更广播失败:", e);
      });
    },

    dispatch,
  };
}

const pageStateSync = createStateSync({ isNativeShell, listen, invoke });

export const onStateChanged = pageStateSync.onStateChanged;
export const startStateSync = pageStateSync.startStateSync;
export const announceStateChange = pageStateSync.announceStateChange;
