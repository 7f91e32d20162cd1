// How the window's document session uses leases: the tab set follower, the
// claim made while opening a document, and the activation requests of other
// windows. Each takes what it needs of the session as parameters.
import { claimDocLease, listenDocActivateRequests, releaseDocLease, type LeaseClaim } from "./docLeases";
import { scopedLog } from "../base/logger";
const log = scopedLog("sessionRuntime");

const RESOURCE_KEY_PREFIX = "resource:";

export interface LeaseOps {
  claim(docId: string): Promise<LeaseClaim>;
  release(docId: string): Promise<void>;
}

const defaultOps: LeaseOps = { claim: claimDocLease, release: releaseDocLease };

/**
 * Keeps this window's leases equal to the documents of its tab set. Call
 * `sync` with the tab keys after every change of the session store.
 */
export function createTabLeaseFollower(ops: LeaseOps = defaultOps) {
  // Key -> the sync round that claimed it, so that a late failure of an old
  // claim cannot undo a newer claim of the same key.
  const claimed = new Map<string, number>();
  let round = 0;

  function claimKey(key: string, mine: number): void {
    claimed.set(key, mine);
    ops.claim(key).then(
      (outcome) => {
        // Kept as claimed: claiming again at every change would send the
        // holder a new activation request each time.
        if (outcome === "held-elsewhere") log.error("工作集槽的租约在他窗（理论不可达，请查绕闸的落地路径）:", key);
      },
      (e) => {
        log.warn("租约获取失败:", key, e);
        // Not held, so the next change of the tab set tries again.
        if (claimed.get(key) === mine) claimed.delete(key);
      },
    );
  }

  function sync(tabKeys: Iterable<string>): void {
    const mine = ++round;
    const wanted = new Set<string>();
    for (const key of tabKeys) if (!key.startsWith(RESOURCE_KEY_PREFIX)) wanted.add(key);
    for (const key of wanted) if (!claimed.has(key)) claimKey(key, mine);
    for (const key of [...claimed.keys()]) {
      if (wanted.has(key)) continue;
      claimed.delete(key);
      void ops.release(key);
    }
  }

  return { sync, claimedKeys: (): string[] => [...claimed.keys()] };
}

export type OpeningClaim = LeaseClaim | "stale";

/**
 * The claim made while a document is being opened, just before it becomes
 * active. "held-elsewhere" ends the opening (the holder brings it forward);
 * an opening superseded while the claim was on its way gives the lease back
 * unless the document has a tab here anyway, and answers "stale". A failed
 * claim rejects.
 */
export async function claimForOpening(
  docId: string,
  session: { isSuperseded(): boolean; hasTab(docId: string): boolean },
  ops: LeaseOps = defaultOps,
): Promise<OpeningClaim> {
  const outcome = await ops.claim(docId);
  if (outcome === "held-elsewhere") return outcome;
  if (session.isSuperseded()) {
    if (!session.hasTab(docId)) await ops.release(docId);
    return "stale";
  }
  return "acquired";
}

/**
 * Switches this window to the document another window asked for. The switch
 * is the session's ordinary one; a failure is logged, never thrown into the
 * event bus. Answers the stop function.
 */
export function followDocActivateRequests(
  switchDocument: (docId: string) => Promise<unknown>,
  listenRequests: (onRequest: (docId: string) => void) => () => void = listenDocActivateRequests,
): () => void {
  return listenRequests((docId) => {
    void (async () => switchDocument(docId))().catch((e) => log.warn("跳转激活文档失败:", docId, e));
  });
}
