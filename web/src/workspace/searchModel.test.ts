import { describe, expect, it } from "vitest";
import { groupSearchResult, stepActiveHit, visibleHitKeys } from "./searchModel";
import type { SearchHit } from "./types";

const hit = (path: string, root: string, line: number): SearchHit => ({
  path,
  root,
  name: path.slice(path.lastIndexOf("/") + 1),
  line,
  snippet: "x",
  matchStart: 0,
  matchLen: 1,
});

describe("search results", () => {
  const roots = [
    { path: "/a", name: "A" },
    { path: "/b", name: "B" },
  ];
  const result = {
    hits: [hit("/b/x.md", "/b", 1), hit("/a/d/y.md", "/a", 2), hit("/b/x.md", "/b", 5), hit("/a/d/y.md", "/a", 9)],
    truncated: false,
    cappedFiles: ["/b/x.md"],
    unreadable: [],
    goneScopes: [],
  };

  it("groups by root in root order, then by file in hit order", () => {
    const groups = groupSearchResult(result, roots, "open");
    expect(
      groups.map((g) => [g.label, g.files.map((f) => [f.name, f.folder, f.capped, f.hits.map((h) => h.hit.line)])]),
    ).toEqual([
      ["A", [["y.md", "d", false, [2, 9]]]],
      ["B", [["x.md", "", true, [1, 5]]]],
    ]);
  });

  it("moves the active hit through unfolded files and wraps at both ends", () => {
    const groups = groupSearchResult(result, roots, "open");
    const keys = visibleHitKeys(groups, new Set(["/b/x.md"]));
    expect(keys).toEqual(["/a/d/y.md:2:0", "/a/d/y.md:9:1"]);
    expect(stepActiveHit(keys, keys[0]!, -1)).toBe(keys[1]);
    expect(stepActiveHit(keys, keys[1]!, 1)).toBe(keys[0]);
    expect(stepActiveHit(keys, null, 1)).toBe(keys[0]);
    expect(stepActiveHit([], null, 1)).toBeNull();
  });
});
