import { describe, expect, it } from "vitest";
import { findLinkTargets, referenceSearchTerms, rewriteReferences, type ReferenceMove } from "./referenceText";

const rename = (oldPath: string, newPath: string): ReferenceMove => ({ oldPath, newPath, isDir: false });

describe("rewriting references after a move", () => {
  const cases: Array<[string, string, ReferenceMove, string, string, number]> = [
    [
      "an encoded relative image",
      "/w/docs",
      rename("/w/docs/img/a b.png", "/w/docs/img/c.png"),
      "![pic](img/a%20b.png)",
      "![pic](img/c.png)",
      1,
    ],
    [
      "an absolute link stays absolute",
      "/w/docs",
      rename("/w/docs/img/a b.png", "/w/media/c d.png"),
      "[x](/w/docs/img/a%20b.png)",
      "[x](/w/media/c%20d.png)",
      1,
    ],
    [
      "a fragment is kept",
      "/w/docs",
      rename("/w/notes/old.md", "/w/notes/new.md"),
      "see [n](../notes/old.md#part-2).",
      "see [n](../notes/new.md#part-2).",
      1,
    ],
    [
      "a folder move gives relative links to the new place",
      "/w/docs",
      { oldPath: "/w/docs/img", newPath: "/w/media/img", isDir: true },
      "![](img/x.png) and ![](./img/sub/y.png) but not ![](imgs/z.png)",
      "![](../media/img/x.png) and ![](../media/img/sub/y.png) but not ![](imgs/z.png)",
      2,
    ],
    [
      "code is left alone",
      "/w",
      rename("/w/a.md", "/w/b.md"),
      "`[a](a.md)` [a](a.md)\n```\n[a](a.md)\n```\n~~~~\n[a](a.md)\n~~~\n~~~~\n[a](a.md)",
      "`[a](a.md)` [a](b.md)\n```\n[a](a.md)\n```\n~~~~\n[a](a.md)\n~~~\n~~~~\n[a](b.md)",
      2,
    ],
    [
      "definitions, HTML and angle brackets",
      "/w",
      rename("/w/a b.md", "/w/c.md"),
      '[r]: a%20b.md\n<img src="a%20b.md"> [x](<a b.md>)',
      '[r]: c.md\n<img src="c.md"> [x](<c.md>)',
      3,
    ],
    [
      "a name with parentheses",
      "/w",
      rename("/w/f(1).png", "/w/g.png"),
      "![](f%281%29.png) ![](f(1).png)",
      "![](g.png) ![](g.png)",
      2,
    ],
    [
      "POSIX names keep their letter case",
      "/w",
      rename("/w/A.png", "/w/B.png"),
      "![](a.png) ![](A.png)",
      "![](a.png) ![](B.png)",
      1,
    ],
    [
      "Windows names fold letter case",
      "C:\\w",
      rename("C:\\w\\A.png", "C:\\w\\B.png"),
      "![](a.png) ![](C:/W/a.png)",
      "![](B.png) ![](C:/w/B.png)",
      2,
    ],
    [
      "a link elsewhere is untouched",
      "/w",
      rename("/w/a.md", "/w/b.md"),
      "[a](https://x.org/a.md) [a](#a.md) [a](other/a.md)",
      "[a](https://x.org/a.md) [a](#a.md) [a](other/a.md)",
      0,
    ],
  ];
  it.each(cases)("%s", (_label, base, move, before, after, count) => {
    expect(rewriteReferences(before, base, move)).toEqual({ text: after, count });
  });

  it("searches for the name and its encoded form", () => {
    expect(referenceSearchTerms("/w/img/a b.png")).toEqual(["a b.png", "a%20b.png"]);
    expect(referenceSearchTerms("/w/plain.md")).toEqual(["plain.md"]);
  });

  it("finds targets in order, nested parentheses included", () => {
    const line = "[a](x_(1).md) ![b](<y z.png>)";
    expect(findLinkTargets(line).map((t) => line.slice(t.start, t.end))).toEqual(["x_(1).md", "y z.png"]);
  });
});
