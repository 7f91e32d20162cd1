import { describe, expect, it } from "vitest";
import {
  closeKeys,
  emptyWorkset,
  isStoredEmptyWorkset,
  keepKnown,
  keepOpen,
  moveKey,
  nextActiveAfterRemoval,
  openInWorkset,
  RECENT_CLOSED_LIMIT,
  renameKey,
  reopenLast,
  sanitizeStoredWorkset,
  successorsOf,
  togglePinned,
  type Workset,
} from "./worksets";

/** A workset from a compact form: "a b* c~" = a, b (active), c (preview); "^" marks pinned. */
function ws(spec: string, recentClosed: Workset["recentClosed"] = []): Workset {
  let activeKey: string | null = null;
  const slots = spec
    .split(" ")
    .filter(Boolean)
    .map((token) => {
      const key = token.replace(/[*~^]/g, "");
      if (token.includes("*")) activeKey = key;
      const pinned = token.includes("^");
      return token.includes("~") ? { key, pinned, preview: true as const } : { key, pinned };
    });
  return { slots, activeKey, recentClosed };
}

/** The compact form of a workset's slots and active key. */
function spec(w: Workset): string {
  return w.slots
    .map((s) => s.key + (s.pinned ? "^" : "") + (s.preview ? "~" : "") + (s.key === w.activeKey ? "*" : ""))
    .join(" ");
}

describe("opening tabs", () => {
  it.each([
    ["a new tab is appended and active", "a* b", "c", undefined, "a b c*"],
    ["a new preview replaces the preview tab in place", "a b~* c", "d", true, "a d~* c"],
    ["a preview without a preview tab is appended", "a* b", "c", true, "a b c~*"],
    ["an open tab is activated and keeps its kind", "a~ b*", "a", undefined, "a~* b"],
    ["opening a preview tab for good makes it permanent", "a~ b*", "a", false, "a* b"],
    ["a permanent tab is never turned into a preview", "a b*", "a", true, "a* b"],
  ] as const)("%s", (_name, before, key, preview, after) => {
    expect(spec(openInWorkset(ws(before), key, preview))).toBe(after);
  });

  it("answers the same workset when nothing changes, and forgets a reopened key as closed", () => {
    const w = ws("a* b");
    expect(openInWorkset(w, "a")).toBe(w);
    const closed = ws("a*", [{ key: "b", pinned: false, index: 1 }]);
    expect(openInWorkset(closed, "b").recentClosed).toEqual([]);
    expect(keepOpen(w, "a")).toBe(w);
    expect(spec(keepOpen(ws("a~* b"), "a"))).toBe("a* b");
  });
});

describe("closing tabs", () => {
  it.each([
    ["the active middle tab gives way to its right neighbour", "a b* c", ["b"], "a c*"],
    ["the active last tab gives way to its left neighbour", "a b c*", ["c"], "a b*"],
    ["closing others keeps the active one", "a b* c", ["a", "c"], "b*"],
    ["closing every tab leaves none active", "a* b", ["a", "b"], ""],
    ["a key that is no tab changes nothing", "a*", ["x"], "a*"],
  ])("%s", (_name, before, keys, after) => {
    expect(spec(closeKeys(ws(before), keys))).toBe(after);
  });

  it("remembers closed tabs newest first with their place, and reopens them where they stood", () => {
    let w = closeKeys(ws("a b^ c d*"), ["b", "d"]);
    expect(w.recentClosed).toEqual([
      { key: "d", pinned: false, index: 2 },
      { key: "b", pinned: true, index: 1 },
    ]);
    w = reopenLast(w);
    expect(spec(w)).toBe("a c d*");
    w = reopenLast(w);
    expect(spec(w)).toBe("a b^* c d");
    expect(reopenLast(w)).toBe(w);
  });

  it("keeps only the 20 most recently closed", () => {
    const keys = Array.from({ length: 25 }, (_, i) => `d${i}`);
    let w: Workset = { slots: keys.map((key) => ({ key, pinned: false })), activeKey: "d0", recentClosed: [] };
    for (const key of keys) w = closeKeys(w, [key]);
    expect(w.recentClosed).toHaveLength(RECENT_CLOSED_LIMIT);
    expect(w.recentClosed[0]!.key).toBe("d24");
    expect(w.recentClosed.at(-1)!.key).toBe("d5");
  });

  it("reopening skips closed tabs that are open again", () => {
    const w = ws("a* b", [
      { key: "b", pinned: false, index: 0 },
      { key: "c", pinned: false, index: 9 },
    ]);
    expect(spec(reopenLast(w))).toBe("a b c*");
  });

  it("the removal rule and the order of its successors agree", () => {
    const slots = ws("a b c* d e").slots;
    expect(nextActiveAfterRemoval(slots, "c", new Set(["c", "d"]))).toBe("e");
    expect(nextActiveAfterRemoval(slots, "c", new Set(["c", "d", "e"]))).toBe("b");
    expect(nextActiveAfterRemoval(slots, "a", new Set(["c"]))).toBe("a");
    expect(successorsOf(slots, "c")).toEqual(["d", "e", "b", "a"]);
  });
});

describe("pinning, moving and renaming", () => {
  it.each([
    ["pin drops the preview", (w: Workset) => togglePinned(w, "b"), "a b^* c"],
    ["move after", (w: Workset) => moveKey(w, "a", "c", "after"), "b~* c a"],
    ["move before", (w: Workset) => moveKey(w, "c", "a", "before"), "c a b~*"],
    ["rename keeps the place and the active key", (w: Workset) => renameKey(w, "b", "x"), "a x~* c"],
    ["rename onto an open key keeps one tab of it", (w: Workset) => renameKey(w, "b", "c"), "a c*"],
  ])("%s", (_name, op, after) => {
    expect(spec(op(ws("a b~* c")))).toBe(after);
  });

  it("answers the same workset for moves and renames that change nothing", () => {
    const w = ws("a* b");
    expect(moveKey(w, "a", "b", "before")).toBe(w);
    expect(moveKey(w, "a", "a", "after")).toBe(w);
    expect(moveKey(w, "x", "a", "after")).toBe(w);
    expect(renameKey(w, "x", "y")).toBe(w);
    expect(togglePinned(w, "x")).toBe(w);
  });

  it("keeps resource tabs and known documents only", () => {
    const w = ws("a resource:/p/x.png gone* b", [{ key: "gone2", pinned: false, index: 0 }]);
    const kept = keepKnown(w, new Set(["a", "b"]));
    expect(spec(kept)).toBe("a resource:/p/x.png b*");
    expect(kept.recentClosed).toEqual([]);
    expect(keepKnown(kept, new Set(["a", "b"]))).toBe(kept);
  });
});

describe("stored worksets", () => {
  const known = new Set(["a", "b", "c"]);
  const isValid = (key: string) => known.has(key) || key.startsWith("resource:");

  it.each([
    ["not an object", "nonsense", ""],
    ["no slot list", { activeKey: "a" }, ""],
    [
      "duplicates, bad pins, unknown keys and two previews",
      {
        slots: [
          { key: "a", pinned: "yes", preview: true },
          { key: "a", pinned: true },
          { key: "zz", pinned: false },
          { key: 7 },
          null,
          { key: "b", pinned: true, preview: true },
          { key: "c", preview: true },
        ],
        activeKey: "c",
      },
      "a b^ c~*",
    ],
    [
      "the first preview survives when the active tab is none",
      {
        slots: [
          { key: "a", preview: true },
          { key: "b", preview: true },
        ],
        activeKey: "x",
      },
      "a~* b",
    ],
    [
      "a resource tab is kept",
      { slots: [{ key: "resource:/i/p.png", pinned: false }], activeKey: null },
      "resource:/i/p.png*",
    ],
  ])("%s", (_name, raw, expected) => {
    const w = sanitizeStoredWorkset(raw, isValid);
    expect(spec(w)).toBe(expected);
    expect(w.recentClosed).toEqual([]);
  });

  it("tells an explicitly empty workset from nothing stored", () => {
    expect(isStoredEmptyWorkset({ slots: [], activeKey: null })).toBe(true);
    expect(isStoredEmptyWorkset(undefined)).toBe(false);
    expect(isStoredEmptyWorkset({ slots: [{ key: "a" }], activeKey: null })).toBe(false);
    expect(isStoredEmptyWorkset({ slots: [] })).toBe(false);
    expect(sanitizeStoredWorkset({ slots: [], activeKey: null }, isValid)).toEqual(emptyWorkset());
  });
});
