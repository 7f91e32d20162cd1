// Document leases on the page: a document is edited in one window at a time.
// This window claims a lease for every document it shows in a tab, gives it
// back when the tab goes, and brings a document forward when another window
// that wanted it was refused.
import { acquireDocLease, releaseDocLease as releaseOnNative } from "../bridge/commands";
import { isNativeShell, listen, type HostEvent, type Unlisten } from "../bridge/host";
import { scopedLog } from "../base/logger";
const log = scopedLog("docLease");

export type LeaseClaim = "acquired" | "held-elsewhere";

export const DOC_ACTIVATE_REQUEST = "doc-activate-request";

/** What the lease functions need of the native side. */
export interface LeaseBridge {
  native(): boolean;
  acquire(docId: string): Promise<unknown>;
  /** Never rejects: a failed release is logged by the bridge. */
  release(docId: string): Promise<void>;
  listen(event: string, handler: (e: HostEvent) => void): Promise<Unlisten>;
}

export function createDocLeases(bridge: LeaseBridge) {
  /**
   * Claims `docId` for this window. "held-elsewhere" means another window
   * holds it and has been asked to bring it forward. A failed call rejects.
   */
  async function claimDocLease(docId: string): Promise<LeaseClaim> {
    // A plain browser tab has no other windows to share documents with.
    if (!bridge.native()) return "acquired";
    const answer = await bridge.acquire(docId);
    const acquired = (answer as { acquired?: unknown } | null)?.acquired;
    if (typeof acquired !== "boolean") throw new Error(`[docLease] 租约应答无法识别: ${JSON.stringify(answer)}`);
    return acquired ? "acquired" : "held-elsewhere";
  }

  /** Gives the lease back; a failure is only logged, since closing the window releases it anyway. */
  async function releaseDocLease(docId: string): Promise<void> {
    if (!bridge.native()) return;
    await bridge.release(docId);
  }

  /**
   * Calls `onRequest` with the id of every activation request addressed to
   * this window. The answered function stops listening, also when it is called
   * before the subscription has been made.
   */
  function listenDocActivateRequests(onRequest: (docId: string) => void): () => void {
    if (!bridge.native()) return () => undefined;
    let stopped = false;
    let unlisten: Unlisten | null = null;
    (async () =>
      bridge.listen(DOC_ACTIVATE_REQUEST, (e) => {
        if (stopped) return;
        if (typeof e.payload === "string" && e.payload !== "") onRequest(e.payload);
      }))().then(
      (stop) => {
        if (stopped) stop();
        else unlisten = stop;
      },
      (e) => log.warn("跳转收件箱启动失败（他窗跳转将不可用）:", e),
    );
    return () => {
      if (stopped) return;
      stopped = true;
      unlisten?.();
      unlisten = null;
    };
  }

  return { claimDocLease, releaseDocLease, listenDocActivateRequests };
}

export type DocLeases = ReturnType<typeof createDocLeases>;

const leases = createDocLeases({
  native: isNativeShell,
  acquire: acquireDocLease,
  release: releaseOnNative,
  listen,
});

export const claimDocLease = leases.claimDocLease;
export const releaseDocLease = leases.releaseDocLease;
export const listenDocActivateRequests = leases.listenDocActivateRequests;
