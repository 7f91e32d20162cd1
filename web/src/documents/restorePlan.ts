// What a window shows when its page starts: a file it was handed, else the
// tabs it had, else the document opened last. Pure: the session runtime runs
// the plan.
import { isResourceKey, type Workset } from "./worksets";

export type RestoreStep =
  | { kind: "open-path"; path: string }
  | { kind: "restore-workset"; ids: string[]; activeDocId: string }
  | { kind: "restore"; id: string }
  | { kind: "empty" };

export interface RestoreInput {
  /** Library ids, newest first. */
  documentIds: readonly string[];
  lastOpenedId: string | null;
  /** The window's workset, already made safe against the library. */
  workset: Workset;
  /** The stored workset was an explicitly empty one: the user had closed every tab. */
  storedEmpty: boolean;
  activeDocId: string | null;
  bootOpenPaths: readonly string[];
  /** Documents an earlier start never finished opening: not opened on their own. */
  avoidIds?: readonly string[];
}

export function buildRestorePlan(input: RestoreInput): RestoreStep[] {
  const plan: RestoreStep[] = [];
  const last = input.bootOpenPaths[input.bootOpenPaths.length - 1];
  if (input.activeDocId === null && last !== undefined) plan.push({ kind: "open-path", path: last });
  if (input.documentIds.length === 0) {
    plan.push({ kind: "empty" });
    return plan;
  }
  const avoid = new Set(input.avoidIds ?? []);
  const known = new Set(input.documentIds.filter((id) => !avoid.has(id)));
  if (known.size === 0) {
    plan.push({ kind: "empty" });
    return plan;
  }
  const given = input.workset.slots.length > 0 || input.storedEmpty;
  if (!given) {
    if (input.lastOpenedId !== null && avoid.has(input.lastOpenedId)) {
      plan.push({ kind: "empty" });
      return plan;
    }
    const id =
      input.lastOpenedId !== null && known.has(input.lastOpenedId)
        ? input.lastOpenedId
        : input.documentIds.find((d) => known.has(d))!;
    plan.push({ kind: "restore", id });
    return plan;
  }
  const ids: string[] = [];
  for (const { key } of input.workset.slots) {
    if (!isResourceKey(key) && known.has(key) && !ids.includes(key)) ids.push(key);
  }
  if (ids.length === 0) {
    plan.push({ kind: "empty" });
    return plan;
  }
  const active = input.workset.activeKey;
  plan.push({ kind: "restore-workset", ids, activeDocId: active !== null && ids.includes(active) ? active : ids[0]! });
  return plan;
}
