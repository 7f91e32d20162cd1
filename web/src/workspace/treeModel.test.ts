import { describe, expect, it } from "vitest";
import { collectQuickOpenEntries, rankQuickOpen } from "./quickOpen";
import { file, folder } from "./testing/testBridge";
import {
  canMoveInto,
  namesForArrivals,
  ROW_OVERSCAN,
  rowWindow,
  topMostPaths,
  uniqueSiblingName,
  withMarkdownExtension,
} from "./treeModel";

describe("quick open", () => {
  const root = (path: string, name: string, children: ReturnType<typeof file>[]) => ({
    path,
    name,
    tree: folder(path, children),
    truncated: false,
    unreadable: [],
  });

  it('ranks readme.md in the root above docs/reader/notes.md for "rd"', () => {
    const entries = collectQuickOpenEntries([
      root("/w", "w", [
        folder("/w/docs", [folder("/w/docs/reader", [file("/w/docs/reader/notes.md")])]),
        file("/w/readme.md"),
        file("/w/pic.png"),
      ]),
    ]);
    expect(entries.map((e) => e.label)).toEqual(["docs/reader/notes.md", "readme.md"]);
    const rows = rankQuickOpen("rd", entries);
    expect(rows.map((r) => r.entry.label)).toEqual(["readme.md", "docs/reader/notes.md"]);
    expect(rows[0]!.marks).toEqual([
      [0, 1],
      [3, 4],
    ]);
  });

  it("labels files with the root name when there are several roots, and shows at most 50", () => {
    const many = Array.from({ length: 60 }, (_, i) => file(`/b/n${i}.md`));
    const entries = collectQuickOpenEntries([root("/a", "A", [file("/a/x.md")]), root("/b", "B", many)]);
    expect(entries[0]!.label).toBe("A/x.md");
    expect(rankQuickOpen("n", entries)).toHaveLength(50);
    expect(rankQuickOpen("   ", entries)).toEqual([]);
    expect(rankQuickOpen("N5", entries)[0]!.entry.label).toBe("B/n5.md");
  });
});

describe("names in the tree", () => {
  it.each([
    ["report.md", ["report.md"], false, "report(1).md"],
    ["report.md", ["report.md", "report(1).md"], false, "report(2).md"],
    ["新建文件.md", ["新建文件.md"], false, "新建文件(1).md"],
    [".env", [".env"], false, ".env(1)"],
    ["Notes.md", ["notes.md"], false, "Notes.md"],
    ["Notes.md", ["notes.md"], true, "Notes(1).md"],
  ])("%s among %j (fold case %s) gives %s", (name, siblings, fold, expected) => {
    expect(uniqueSiblingName(name, siblings, fold)).toBe(expected);
  });

  it("pastes several copies under free names chosen one after the other", () => {
    expect(namesForArrivals(["/x/a.md", "/y/a.md"], ["a.md"], false)).toEqual(["a(1).md", "a(2).md"]);
  });

  it("gives a typed name without extension .md", () => {
    expect(["notes", "notes.txt", "v1.", "a.b/c"].map(withMarkdownExtension)).toEqual([
      "notes.md",
      "notes.txt",
      "v1..md",
      "a.b/c.md",
    ]);
  });

  it("keeps only the top-most entries of a selection, shallowest first", () => {
    expect(topMostPaths(["/w/a/b/c.md", "/w/a", "/w/z.md", "/w/a/b"])).toEqual(["/w/a", "/w/z.md"]);
  });

  it.each([
    ["/w/sub", ["/w/a.md"], true],
    ["/w", ["/w/a.md"], false],
    ["/w/dir/inner", ["/w/dir"], false],
    ["/w/dir", ["/w/dir"], false],
    ["/w/dirx", ["/w/dir"], true],
  ])("moving into %s of %j is allowed: %s", (target, dragged, allowed) => {
    expect(
      canMoveInto(
        target,
        dragged.map((path) => ({ path })),
      ),
    ).toBe(allowed);
  });
});

describe("rows drawn of a long tree", () => {
  const o = ROW_OVERSCAN;
  it.each([
    ["at the top", 20_000, 0, 240, { from: 0, to: 10 + o }],
    ["scrolled into the middle, a row cut at each edge", 20_000, 12_012, 240, { from: 500 - o, to: 511 + o }],
    ["at the bottom", 100, 2_160, 240, { from: 90 - o, to: 100 }],
    ["a tree shorter than the view", 5, 0, 240, { from: 0, to: 5 }],
    ["before the view has a height", 3, -2, 0, { from: 0, to: 3 }],
  ])("%s", (_label, count, top, height, expected) => {
    expect(rowWindow(count, top, height, 24)).toEqual(expected);
  });
});
