// A window's tabs as a value: the ordered slots, the active key and a short
// memory of closed tabs. Every operation is pure and answers the very same
// object when it changes nothing, so stores and views that compare by
// identity stay quiet.
import type { RecentClosedEntry, Workset, WorksetSlot } from "../ports/documents";

export type { RecentClosedEntry, Workset, WorksetSlot };

export const RESOURCE_KEY_PREFIX = "resource:";
export const RECENT_CLOSED_LIMIT = 20;

export const isResourceKey = (key: string): boolean => key.startsWith(RESOURCE_KEY_PREFIX);
export const resourceKeyOf = (path: string): string => RESOURCE_KEY_PREFIX + path;
export const resourcePathOf = (key: string): string | null =>
  isResourceKey(key) ? key.slice(RESOURCE_KEY_PREFIX.length) : null;

export function emptyWorkset(): Workset {
  return { slots: [], activeKey: null, recentClosed: [] };
}

const keysOf = (slots: readonly WorksetSlot[]) => slots.map((s) => s.key);

/**
 * The key that becomes active when `removed` leave: the active key while it
 * stays, else the first remaining key to its right, else the nearest one to
 * its left, else none.
 */
export function nextActiveAfterRemoval(
  slots: readonly WorksetSlot[],
  activeKey: string | null,
  removed: ReadonlySet<string>,
): string | null {
  if (activeKey === null || !removed.has(activeKey)) return activeKey;
  const at = slots.findIndex((s) => s.key === activeKey);
  if (at < 0) return null;
  for (let i = at + 1; i < slots.length; i++) if (!removed.has(slots[i]!.key)) return slots[i]!.key;
  for (let i = at - 1; i >= 0; i--) if (!removed.has(slots[i]!.key)) return slots[i]!.key;
  return null;
}

/**
 * Every key that could take the place of `key` if it went, in the order the
 * removal rule tries them: the keys to its right, then those to its left,
 * nearest first.
 */
export function successorsOf(slots: readonly WorksetSlot[], key: string): string[] {
  const keys = keysOf(slots);
  const at = keys.indexOf(key);
  if (at < 0) return keys;
  return [...keys.slice(at + 1), ...keys.slice(0, at).reverse()];
}

export function openInWorkset(ws: Workset, key: string, preview?: boolean): Workset {
  const recentClosed = ws.recentClosed.some((e) => e.key === key)
    ? ws.recentClosed.filter((e) => e.key !== key)
    : ws.recentClosed;
  const at = ws.slots.findIndex((s) => s.key === key);
  let slots = ws.slots;
  if (at >= 0) {
    const slot = ws.slots[at]!;
    if (preview === false && slot.preview) {
      slots = ws.slots.map((s, i) => (i === at ? { key: s.key, pinned: s.pinned } : s));
    }
  } else {
    const slot: WorksetSlot = preview === true ? { key, pinned: false, preview: true } : { key, pinned: false };
    const previewAt = preview === true ? ws.slots.findIndex((s) => s.preview) : -1;
    slots = previewAt >= 0 ? ws.slots.map((s, i) => (i === previewAt ? slot : s)) : [...ws.slots, slot];
  }
  if (slots === ws.slots && recentClosed === ws.recentClosed && ws.activeKey === key) return ws;
  return { slots, activeKey: key, recentClosed };
}

export function keepOpen(ws: Workset, key: string): Workset {
  const at = ws.slots.findIndex((s) => s.key === key && s.preview);
  if (at < 0) return ws;
  return { ...ws, slots: ws.slots.map((s, i) => (i === at ? { key: s.key, pinned: s.pinned } : s)) };
}

export function closeKeys(ws: Workset, keys: Iterable<string>): Workset {
  const wanted = new Set(keys);
  const removed = new Set(ws.slots.filter((s) => wanted.has(s.key)).map((s) => s.key));
  if (removed.size === 0) return ws;
  const closed: RecentClosedEntry[] = [];
  let remainingBefore = 0;
  for (const slot of ws.slots) {
    if (removed.has(slot.key)) closed.push({ key: slot.key, pinned: slot.pinned, index: remainingBefore });
    else remainingBefore++;
  }
  closed.reverse();
  return {
    slots: ws.slots.filter((s) => !removed.has(s.key)),
    activeKey: nextActiveAfterRemoval(ws.slots, ws.activeKey, removed),
    recentClosed: [...closed, ...ws.recentClosed.filter((e) => !removed.has(e.key))].slice(0, RECENT_CLOSED_LIMIT),
  };
}

export function reopenLast(ws: Workset): Workset {
  const open = new Set(keysOf(ws.slots));
  const at = ws.recentClosed.findIndex((e) => !open.has(e.key));
  if (at < 0) return ws.recentClosed.length > 0 ? { ...ws, recentClosed: [] } : ws;
  const entry = ws.recentClosed[at]!;
  const slots = [...ws.slots];
  slots.splice(Math.min(entry.index, slots.length), 0, { key: entry.key, pinned: entry.pinned });
  return { slots, activeKey: entry.key, recentClosed: ws.recentClosed.slice(at + 1) };
}

export function togglePinned(ws: Workset, key: string): Workset {
  const at = ws.slots.findIndex((s) => s.key === key);
  if (at < 0) return ws;
  return { ...ws, slots: ws.slots.map((s, i) => (i === at ? { key: s.key, pinned: !s.pinned } : s)) };
}

/** Replaces a key in the slots, as the active key and among the closed tabs; keys stay unique. */
export function renameKey(ws: Workset, from: string, to: string): Workset {
  if (from === to) return ws;
  const inSlots = ws.slots.some((s) => s.key === from);
  const inClosed = ws.recentClosed.some((e) => e.key === from);
  if (!inSlots && !inClosed && ws.activeKey !== from) return ws;
  const targetOpen = ws.slots.some((s) => s.key === to);
  const slots = targetOpen
    ? ws.slots.filter((s) => s.key !== from)
    : ws.slots.map((s) => (s.key === from ? { ...s, key: to } : s));
  const recentClosed = ws.recentClosed
    .filter((e) => e.key !== to || !inClosed)
    .map((e) => (e.key === from ? { ...e, key: to } : e));
  return { slots, activeKey: ws.activeKey === from ? to : ws.activeKey, recentClosed };
}

export function moveKey(ws: Workset, key: string, target: string, where: "before" | "after"): Workset {
  if (key === target) return ws;
  const slot = ws.slots.find((s) => s.key === key);
  if (!slot || !ws.slots.some((s) => s.key === target)) return ws;
  const rest = ws.slots.filter((s) => s.key !== key);
  const at = rest.findIndex((s) => s.key === target) + (where === "after" ? 1 : 0);
  const slots = [...rest.slice(0, at), slot, ...rest.slice(at)];
  if (slots.every((s, i) => s === ws.slots[i])) return ws;
  return { ...ws, slots };
}

export function keepValid(ws: Workset, isValid: (key: string) => boolean): Workset {
  const removed = new Set(ws.slots.filter((s) => !isValid(s.key)).map((s) => s.key));
  const recentClosed = ws.recentClosed.every((e) => isValid(e.key))
    ? ws.recentClosed
    : ws.recentClosed.filter((e) => isValid(e.key));
  const strayActive = ws.activeKey !== null && !ws.slots.some((s) => s.key === ws.activeKey);
  if (removed.size === 0 && recentClosed === ws.recentClosed && !strayActive) return ws;
  const slots = removed.size === 0 ? ws.slots : ws.slots.filter((s) => !removed.has(s.key));
  const activeKey = strayActive ? null : nextActiveAfterRemoval(ws.slots, ws.activeKey, removed);
  return { slots, activeKey, recentClosed };
}

/** Keeps resource tabs and the tabs of the given documents. */
export function keepKnown(ws: Workset, ids: ReadonlySet<string>): Workset {
  return keepValid(ws, (key) => isResourceKey(key) || ids.has(key));
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/**
 * A stored workset made safe: unknown, malformed and repeated keys are
 * dropped, `pinned` is true only when stored as true, at most one unpinned
 * preview survives (the active one if it is a preview), and the memory of
 * closed tabs starts empty. Never throws.
 */
export function sanitizeStoredWorkset(raw: unknown, isValid: (key: string) => boolean): Workset {
  if (!isObject(raw) || !Array.isArray(raw.slots)) return emptyWorkset();
  const seen = new Set<string>();
  const slots: WorksetSlot[] = [];
  for (const item of raw.slots) {
    if (!isObject(item) || typeof item.key !== "string") continue;
    const key = item.key;
    if (seen.has(key) || !isValid(key)) continue;
    seen.add(key);
    const pinned = item.pinned === true;
    slots.push(item.preview === true && !pinned ? { key, pinned, preview: true } : { key, pinned });
  }
  const stored = typeof raw.activeKey === "string" && seen.has(raw.activeKey) ? raw.activeKey : null;
  const activeKey = stored ?? slots[0]?.key ?? null;
  const previews = slots.filter((s) => s.preview);
  if (previews.length > 1) {
    const activeSlot = slots.find((s) => s.key === activeKey);
    const keep = activeSlot?.preview ? activeSlot : previews[0];
    for (let i = 0; i < slots.length; i++) {
      const s = slots[i]!;
      if (s.preview && s !== keep) slots[i] = { key: s.key, pinned: s.pinned };
    }
  }
  return { slots, activeKey, recentClosed: [] };
}

/** Whether a stored workset says the user closed every tab (as opposed to "nothing stored"). */
export function isStoredEmptyWorkset(raw: unknown): boolean {
  return isObject(raw) && Array.isArray(raw.slots) && raw.slots.length === 0 && raw.activeKey === null;
}

/** What is kept of a workset in storage. */
export function storedFormOf(ws: Workset): { slots: WorksetSlot[]; activeKey: string | null } {
  return { slots: ws.slots, activeKey: ws.activeKey };
}
