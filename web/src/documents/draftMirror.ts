// Copies this window's drafts into the native draft mirror file shortly after
// every change (100 ms after the last change, at most 2,400 ms after the
// first of a burst), so a crash loses at most the last moments of typing.
// A window sends only what changed since its last successful merge and
// deletes only ids it mirrored itself, so other windows' drafts are safe.
import type { DiskBaselines } from "./diskState";
import type { DraftMap, DraftSnapshot } from "./draftMap";
import { scopedLog } from "../base/logger";
const log = scopedLog("draftMirror");

export const MIRROR_QUIET_MS = 100;
export const MIRROR_BURST_CAP_MS = 2_400;

export interface MirrorEntry {
  id: string;
  content: string;
  baselineHash: string | null;
}

export interface MirrorDiff {
  upserts: MirrorEntry[];
  deletes: string[];
}

export interface StartIds {
  knownIds: ReadonlySet<string>;
  ownIds: ReadonlySet<string>;
}

export interface DraftMirrorDeps {
  drafts: DraftMap;
  baselines: DiskBaselines;
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  windowLabel(): string | null;
  /** Whether the library index was found damaged and rebuilt at this start. */
  indexWasRebuilt(): boolean;
  /**
   * Takes mirror entries whose documents the library does not know back into
   * the library; answers the ids it took. Used instead of deleting them when
   * the library itself may have lost its list.
   */
  recoverOrphans?(entries: MirrorEntry[]): Promise<string[]>;
  now?(): number;
}

type Synced = Map<string, { content: string; baselineHash: string | null }>;

const byCodeUnits = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/** What a merge must send to bring the mirror from `synced` to `drafts`. */
export function mirrorDifference(
  drafts: DraftSnapshot,
  synced: ReadonlyMap<string, { content: string; baselineHash: string | null }>,
  keep: ReadonlySet<string> = new Set(),
): MirrorDiff {
  const upserts: MirrorEntry[] = [];
  for (const [id, d] of drafts) {
    const s = synced.get(id);
    if (!s || s.content !== d.content || s.baselineHash !== d.baselineHash) {
      upserts.push({ id, content: d.content, baselineHash: d.baselineHash });
    }
  }
  const deletes = [...synced.keys()].filter((id) => !drafts.has(id) && !keep.has(id));
  upserts.sort((a, b) => byCodeUnits(a.id, b.id));
  deletes.sort(byCodeUnits);
  return { upserts, deletes };
}

function isMirrorEntry(v: unknown): v is MirrorEntry {
  if (typeof v !== "object" || v === null) return false;
  const e = v as Record<string, unknown>;
  return typeof e.id === "string" && typeof e.content === "string";
}

export function createDraftMirror(deps: DraftMirrorDeps) {
  const now = deps.now ?? Date.now;
  let synced: Synced = new Map();
  let flushing: Promise<void> | null = null;
  let dirtyAgain = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let burstStart: number | null = null;
  let failed = false;
  let disabled = false;
  let unsubscribe: (() => void) | null = null;
  let reset: Promise<void> | null = null;
  // Ids handed to another window: their mirror entries now belong there, so
  // dropping them here must not delete them.
  const handedOff = new Set<string>();

  const cancelTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  function scheduleMirrorFlush(): void {
    if (disabled) return;
    if (flushing) {
      dirtyAgain = true;
      return;
    }
    const t = now();
    if (burstStart === null) burstStart = t;
    cancelTimer();
    const elapsed = t - burstStart;
    const delay = elapsed >= MIRROR_BURST_CAP_MS ? 0 : Math.min(MIRROR_QUIET_MS, MIRROR_BURST_CAP_MS - elapsed);
    timer = setTimeout(() => {
      timer = null;
      burstStart = null;
      void flushMirrorNow();
    }, delay);
  }

  function flushMirrorNow(): Promise<void> {
    if (flushing) {
      dirtyAgain = true;
      return flushing;
    }
    cancelTimer();
    burstStart = null;
    const run = async () => {
      try {
        do {
          dirtyAgain = false;
          const taken = deps.drafts.getDrafts();
          for (const id of taken.keys()) handedOff.delete(id);
          const diff = mirrorDifference(taken, synced, handedOff);
          if (diff.upserts.length > 0 || diff.deletes.length > 0) {
            await deps.invoke("merge_draft_mirror", { upserts: diff.upserts, deletes: diff.deletes });
            // Applied as a change rather than replaced, so ids handed off
            // while the merge was on its way stay forgotten.
            for (const u of diff.upserts) {
              if (!handedOff.has(u.id)) synced.set(u.id, { content: u.content, baselineHash: u.baselineHash });
            }
            for (const id of diff.deletes) synced.delete(id);
          }
          failed = false;
        } while (dirtyAgain);
      } catch (e) {
        failed = true;
        log.warn("草稿镜像写入失败（稍后重试）:", e);
      }
    };
    // Cleared asynchronously, after the assignment below, even when the run
    // had nothing to send and finished at once.
    const current: Promise<void> = run().finally(() => {
      if (flushing === current) flushing = null;
    });
    flushing = current;
    return current;
  }

  function startDraftMirror(): void {
    if (!unsubscribe) unsubscribe = deps.drafts.subscribeDrafts(scheduleMirrorFlush);
    void flushMirrorNow();
  }

  async function flushMirror(): Promise<boolean> {
    if (disabled) return false;
    if (timer !== null || failed) {
      cancelTimer();
      burstStart = null;
      if (!flushing) void flushMirrorNow();
    }
    while (flushing) {
      await flushing;
      if (!dirtyAgain || failed) break;
      void flushMirrorNow();
    }
    return !disabled && !failed && timer === null && !flushing && !dirtyAgain;
  }

  async function readMirrorEntries(): Promise<MirrorEntry[]> {
    const answer = await deps.invoke("read_draft_mirror");
    if (!Array.isArray(answer)) return [];
    return answer.filter(isMirrorEntry).map((e) => ({
      id: e.id,
      content: e.content,
      baselineHash: typeof e.baselineHash === "string" ? e.baselineHash : null,
    }));
  }

  function adopt(entry: MirrorEntry): void {
    deps.drafts.stashDraft(entry.id, entry.content, entry.baselineHash);
    if (entry.baselineHash !== null) deps.baselines.recordBaselineHash(entry.id, entry.baselineHash);
    synced.set(entry.id, { content: entry.content, baselineHash: entry.baselineHash });
    handedOff.delete(entry.id);
  }

  async function runReset(ids: StartIds): Promise<void> {
    try {
      const answer = await deps.invoke("read_draft_mirror");
      const entries = Array.isArray(answer) ? answer : [];
      const isMain = deps.windowLabel() === "main";
      const orphans: MirrorEntry[] = [];
      const own: MirrorEntry[] = [];
      for (const raw of entries) {
        try {
          if (!isMirrorEntry(raw)) continue;
          const entry = {
            id: raw.id,
            content: raw.content,
            baselineHash: typeof raw.baselineHash === "string" ? raw.baselineHash : null,
          };
          if (!ids.knownIds.has(entry.id)) {
            if (isMain) orphans.push(entry);
            continue;
          }
          if (!ids.ownIds.has(entry.id)) continue;
          own.push(entry);
        } catch {
          // One bad entry does not stop the others.
        }
      }
      if (orphans.length > 0) {
        // A library that was just rebuilt, or is empty while drafts exist,
        // may have lost its list: its "unknown" drafts are offered back
        // rather than deleted.
        const libraryMayBeLost = deps.indexWasRebuilt() || ids.knownIds.size === 0;
        if (libraryMayBeLost) {
          const taken = deps.recoverOrphans ? await recoverSafely(orphans) : [];
          own.push(...orphans.filter((o) => taken.includes(o.id)));
        } else {
          await deps.invoke("merge_draft_mirror", {
            upserts: [],
            deletes: orphans.map((o) => o.id).sort(byCodeUnits),
          });
        }
      }
      for (const entry of own) adopt(entry);
      startDraftMirror();
    } catch (e) {
      disabled = true;
      log.warn("启动复位未完成（不挂写透，保留磁盘与内存原状）:", e);
    }
  }

  async function recoverSafely(orphans: MirrorEntry[]): Promise<string[]> {
    try {
      return await (deps.recoverOrphans as NonNullable<DraftMirrorDeps["recoverOrphans"]>)(orphans);
    } catch (e) {
      // Left in the mirror file for a later start.
      log.warn("恢复孤立草稿失败（保留在镜像中）:", e);
      return [];
    }
  }

  function resetDraftMirrorAtStart(ids: StartIds): Promise<void> {
    if (!reset) reset = runReset(ids);
    return reset;
  }

  async function retryDraftMirror(ids: StartIds): Promise<boolean> {
    if (reset) await reset;
    cancelTimer();
    unsubscribe?.();
    unsubscribe = null;
    synced = new Map();
    handedOff.clear();
    flushing = null;
    dirtyAgain = false;
    burstStart = null;
    failed = false;
    disabled = false;
    reset = runReset(ids);
    await reset;
    if (disabled) return false;
    return flushMirror();
  }

  async function restoreDraftFromMirror(id: string): Promise<void> {
    const entry = (await readMirrorEntries()).find((e) => e.id === id);
    if (!entry) return;
    const local = deps.drafts.getDraft(id);
    if (local) {
      if (local.content === entry.content && local.baselineHash === entry.baselineHash) return;
      // A local draft that holds nothing beyond what this window mirrored is
      // stale: the differing mirror entry was written later, by the window
      // the document was handed to. Unmirrored local typing wins.
      const mine = synced.get(id);
      const stale = mine !== undefined && mine.content === local.content && mine.baselineHash === local.baselineHash;
      if (!stale) return;
    }
    adopt(entry);
  }

  /**
   * Hands a document to another window: its latest text is mirrored first,
   * then this window forgets the draft without deleting the mirror entry.
   * False (and the draft kept) when the mirror could not be brought up to date.
   */
  async function handOffDraft(id: string): Promise<boolean> {
    if (!(await flushMirror())) return false;
    synced.delete(id);
    handedOff.add(id);
    deps.drafts.dropDraft(id);
    return true;
  }

  return {
    startDraftMirror,
    scheduleMirrorFlush,
    flushMirrorNow,
    flushMirror,
    resetDraftMirrorAtStart,
    retryDraftMirror,
    restoreDraftFromMirror,
    handOffDraft,
    adoptDrafts(entries: readonly MirrorEntry[]): void {
      for (const e of entries) adopt({ id: e.id, content: e.content, baselineHash: e.baselineHash ?? null });
    },
    readMirrorEntries,
    isDisabled: () => disabled,
  };
}

export type DraftMirror = ReturnType<typeof createDraftMirror>;
