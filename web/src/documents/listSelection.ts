// Which rows of the document list are selected: single clicks, Ctrl and
// Shift clicks from an anchor, and a marquee dragged over the rows. Pure:
// the list component feeds it pointer positions and row rectangles.

/** A press that moves no more than this many pixels either way is a click. */
export const CLICK_SLOP_PX = 4;

export interface ListSelection {
  selected: ReadonlySet<string>;
  /** The last row selected on its own, where Shift ranges start. */
  anchor: string | null;
}

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export const emptySelection: ListSelection = { selected: new Set(), anchor: null };

export function movedBeyondClick(dx: number, dy: number): boolean {
  return Math.abs(dx) > CLICK_SLOP_PX || Math.abs(dy) > CLICK_SLOP_PX;
}

/** The selection after a click on `id`; `open` says whether the row is also opened. */
export function clickRow(
  selection: ListSelection,
  order: readonly string[],
  id: string,
  keys: { ctrl: boolean; shift: boolean },
): { selection: ListSelection; open: boolean } {
  if (keys.ctrl) {
    const selected = new Set(selection.selected);
    if (selected.has(id)) selected.delete(id);
    else selected.add(id);
    return { selection: { selected, anchor: id }, open: false };
  }
  if (keys.shift) {
    const from = selection.anchor === null ? -1 : order.indexOf(selection.anchor);
    const to = order.indexOf(id);
    if (from < 0 || to < 0) return { selection: { selected: new Set([id]), anchor: selection.anchor }, open: false };
    const [lo, hi] = from <= to ? [from, to] : [to, from];
    return { selection: { selected: new Set(order.slice(lo, hi + 1)), anchor: selection.anchor }, open: false };
  }
  return { selection: { selected: new Set([id]), anchor: id }, open: true };
}

export function rectOf(x0: number, y0: number, x1: number, y1: number): Rect {
  return { left: Math.min(x0, x1), top: Math.min(y0, y1), right: Math.max(x0, x1), bottom: Math.max(y0, y1) };
}

export function intersects(a: Rect, b: Rect): boolean {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

/** The selection while a marquee covers `marquee`: the rows it touches, added to `held` (the selection at the press, with Ctrl). */
export function marqueeRows(
  held: ListSelection,
  rows: ReadonlyArray<{ id: string; rect: Rect }>,
  marquee: Rect,
): ListSelection {
  const hits = rows.filter((r) => intersects(r.rect, marquee)).map((r) => r.id);
  const selected = new Set([...held.selected, ...hits]);
  return { selected, anchor: hits.length > 0 ? hits[hits.length - 1]! : held.anchor };
}

/** Drops the rows that are no longer listed. */
export function keepListed(selection: ListSelection, listed: ReadonlySet<string>): ListSelection {
  if ([...selection.selected].every((id) => listed.has(id))) return selection;
  return { selected: new Set([...selection.selected].filter((id) => listed.has(id))), anchor: selection.anchor };
}
