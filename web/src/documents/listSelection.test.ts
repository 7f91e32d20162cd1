import { describe, expect, it } from "vitest";
import {
  clickRow,
  emptySelection,
  keepListed,
  marqueeRows,
  movedBeyondClick,
  rectOf,
  type ListSelection,
} from "./listSelection";

const order = ["a", "b", "c", "d", "e"];
const sel = (ids: string[], anchor: string | null = null): ListSelection => ({ selected: new Set(ids), anchor });
const ids = (s: ListSelection) => [...s.selected].sort();

describe("selecting rows", () => {
  it.each([
    ["a plain click selects only the row and opens it", sel(["a", "b"], "a"), "c", {}, ["c"], "c", true],
    ["Ctrl adds a row and makes it the anchor", sel(["a"], "a"), "c", { ctrl: true }, ["a", "c"], "c", false],
    ["Ctrl on a selected row takes it out", sel(["a", "c"], "a"), "c", { ctrl: true }, ["a"], "c", false],
    ["Shift selects the range from the anchor", sel(["d"], "d"), "b", { shift: true }, ["b", "c", "d"], "d", false],
    [
      "Shift without an earlier single click selects only the row",
      emptySelection,
      "c",
      { shift: true },
      ["c"],
      null,
      false,
    ],
    [
      "Shift from an anchor no longer listed selects only the row",
      sel(["x"], "x"),
      "b",
      { shift: true },
      ["b"],
      "x",
      false,
    ],
  ])("%s", (_name, before, id, keys, selected, anchor, open) => {
    const result = clickRow(before, order, id, { ctrl: false, shift: false, ...keys });
    expect({ selected: ids(result.selection), anchor: result.selection.anchor, open: result.open }).toEqual({
      selected,
      anchor,
      open,
    });
  });

  it.each([
    [3, 0, false],
    [0, -4, false],
    [5, 0, true],
    [0, 5, true],
  ])("a press moved (%i, %i) px is a drag: %s", (dx, dy, drag) => {
    expect(movedBeyondClick(dx, dy)).toBe(drag);
  });

  it("a marquee selects the rows it touches, added to what Ctrl held, the last hit as anchor", () => {
    const rows = order.map((id, i) => ({ id, rect: { left: 0, right: 200, top: i * 20, bottom: i * 20 + 19 } }));
    const marquee = rectOf(150, 25, 10, 50);
    expect(ids(marqueeRows(emptySelection, rows, marquee))).toEqual(["b", "c"]);
    const held = marqueeRows(sel(["e"], "e"), rows, marquee);
    expect({ selected: ids(held), anchor: held.anchor }).toEqual({ selected: ["b", "c", "e"], anchor: "c" });
  });

  it("rows that leave the list leave the selection", () => {
    const s = sel(["a", "b"], "a");
    expect(keepListed(s, new Set(order))).toBe(s);
    expect(ids(keepListed(s, new Set(["b"])))).toEqual(["b"]);
  });
});
