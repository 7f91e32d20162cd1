import { scopedLog } from "../base/logger";
const log = scopedLog("quit");
// The quit flow of the asking window: settle this window, have every other
// window settle through the native quit round, find every document that
// still holds a draft, ask the user once, carry the choice out in every
// window, and allow the quit only when every window succeeded without
// leftovers. Every way out aborts the round, which tells every window to let
// go of its held pause and drop the drafts that were settled.

export type QuitChoice = "cancel" | "discard" | "save";

/** One window's share of a native round, as `app_quit_prepare` and `app_quit_execute` answer it. */
export interface QuitReply {
  label: string;
  gone: boolean;
  ok: boolean;
  draftIds: string[];
  openIds: string[];
  failedIds: string[];
  keptIds: string[];
  changed: boolean;
}

export interface SettleResult {
  ok: boolean;
  draftIds: string[];
  openIds: string[];
  release?: () => void;
}

export interface ExecuteResult {
  ok: boolean;
  failedIds: string[];
  keptIds: string[];
  changed: boolean;
}

export interface MirrorRecord {
  id: string;
  content: string;
  baselineHash: string | null;
}

export interface QuitFlowPorts {
  settleLocal(holdPause: boolean): Promise<SettleResult>;
  prepareRound(): Promise<QuitReply[] | null>;
  readMirror(): Promise<MirrorRecord[] | null>;
  /** Takes mirror entries into this window's drafts; false when that failed. */
  adoptDrafts(entries: MirrorRecord[]): Promise<boolean> | boolean;
  /** Asks about the ids; `heldElsewhere` names the window that holds each id another window carries out. */
  ask(ids: string[], heldElsewhere: ReadonlyMap<string, string>): Promise<QuitChoice>;
  executeLocal(choice: "discard" | "save", ids: string[], holdPause: boolean): Promise<ExecuteResult>;
  executeRound(choice: "discard" | "save", assigns: Record<string, string[]>): Promise<QuitReply[] | null>;
  /** Sent without waiting; its failure is ignored. */
  abortRound(resolved: string[]): void;
  /**
   * Says in this window why other windows stopped the quit: the documents
   * they could not save, and the windows that did not answer.
   */
  reportOthers(failedIds: string[], silentWindows: string[]): void;
}

const THIS_WINDOW = "";
const byCodeUnits = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/** The window that carries out each id: the one that has it open and reported its draft, else this window. */
export function assignOwners(
  windows: Array<{ label: string; draftIds: string[]; openIds: string[] }>,
  ids: string[],
): Map<string, string> {
  const owners = new Map<string, string>();
  for (const id of ids) {
    let holder: (typeof windows)[number] | undefined;
    for (const w of windows) if (w.openIds.includes(id)) holder = w;
    owners.set(id, holder && holder.draftIds.includes(id) ? holder.label : THIS_WINDOW);
  }
  return owners;
}

const isGood = (r: { gone?: boolean; ok: boolean; changed: boolean; failedIds: string[] }) =>
  !r.gone && r.ok && !r.changed && r.failedIds.length === 0;

export async function runQuitFlow(ports: QuitFlowPorts): Promise<"proceed" | "blocked"> {
  const blocked = (resolved: string[] = []) => {
    ports.abortRound(resolved);
    return "blocked" as const;
  };
  try {
    const own = await ports.settleLocal(false);
    if (!own.ok) return blocked();

    let replies: QuitReply[];
    try {
      replies = (await ports.prepareRound()) ?? [];
    } catch {
      return blocked();
    }
    const silent = replies.filter((r) => r.gone || !r.ok).map((r) => r.label);
    if (silent.length > 0) {
      ports.reportOthers([], silent);
      return blocked();
    }

    const mirror = await ports.readMirror().catch(() => null);
    if (!mirror) return blocked();

    const windows = [{ label: THIS_WINDOW, draftIds: own.draftIds, openIds: own.openIds }, ...replies];
    const ids = [...new Set([...windows.flatMap((w) => w.draftIds), ...mirror.map((e) => e.id)])].sort(byCodeUnits);
    if (ids.length === 0) {
      ports.abortRound([]);
      return "proceed";
    }

    const owners = assignOwners(windows, ids);
    const mine = ids.filter((id) => owners.get(id) === THIS_WINDOW);
    const adopted = mirror.filter((e) => owners.get(e.id) === THIS_WINDOW);
    if (!(await Promise.resolve(ports.adoptDrafts(adopted)).catch(() => false))) return blocked();

    const heldElsewhere = new Map([...owners].filter(([, owner]) => owner !== THIS_WINDOW));
    const choice = await ports.ask(ids, heldElsewhere);
    if (choice !== "save" && choice !== "discard") return blocked();

    const assigns: Record<string, string[]> = {};
    for (const id of ids) {
      const owner = owners.get(id)!;
      if (owner !== THIS_WINDOW) (assigns[owner] ??= []).push(id);
    }
    let local: ExecuteResult;
    let others: QuitReply[];
    try {
      const [a, b] = await Promise.all([ports.executeLocal(choice, mine, true), ports.executeRound(choice, assigns)]);
      local = a;
      others = b ?? [];
    } catch {
      return blocked();
    }

    const results: Array<{
      label: string;
      result: { gone?: boolean; ok: boolean; changed: boolean; failedIds: string[]; keptIds: string[] };
    }> = [{ label: THIS_WINDOW, result: local }, ...others.map((r) => ({ label: r.label, result: r }))];
    const resolved: string[] = [];
    for (const { label, result } of results) {
      if (!isGood(result)) continue;
      const assigned = label === THIS_WINDOW ? mine : (assigns[label] ?? []);
      for (const id of assigned) if (!result.failedIds.includes(id) && !result.keptIds.includes(id)) resolved.push(id);
    }
    // A window that had ids assigned and did not answer at all cannot have settled them.
    const answered = new Set(others.map((r) => r.label));
    const allAnswered = Object.keys(assigns).every((label) => answered.has(label));
    ports.abortRound(resolved);
    if (allAnswered && results.every(({ result }) => isGood(result))) return "proceed";
    // This window's own failures were told by its own save; those of the others are told here.
    const othersFailed = others.flatMap((r) => r.failedIds);
    const silentWindows = Object.keys(assigns).filter(
      (label) => !answered.has(label) || others.some((r) => r.label === label && r.gone),
    );
    if (othersFailed.length > 0 || silentWindows.length > 0) ports.reportOthers(othersFailed, silentWindows);
    return "blocked";
  } catch (e) {
    log.warn("退出流程异常，已取消退出:", e);
    return blocked();
  }
}
