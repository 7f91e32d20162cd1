import { describe, expect, test } from "vitest";
import type { Node } from "prosemirror-model";
import { parseMarkdownSync, serializeMarkdown } from "../../markdown";
import { headingsOf } from "./view";

const docOf = (md: string) => parseMarkdownSync(md).doc;

function tocNodes(doc: Node): Array<{ depth: number; exportEnabled: boolean }> {
  const found: Array<{ depth: number; exportEnabled: boolean }> = [];
  doc.descendants((node, pos) => {
    if (node.type.name === "toc")
      found.push({ depth: doc.resolve(pos).depth, exportEnabled: node.attrs.exportEnabled });
  });
  return found;
}

describe("reading a table-of-contents comment", () => {
  test.each([
    ["<!-- @node:toc -->", [{ depth: 0, exportEnabled: true }]],
    ["<!--@node:toc-->", [{ depth: 0, exportEnabled: true }]],
    ["<!-- @node:toc export=0 -->", [{ depth: 0, exportEnabled: false }]],
    ['<!-- @node:toc export="false" -->', [{ depth: 0, exportEnabled: false }]],
    ["> quote\n>\n> <!-- @node:toc -->", [{ depth: 1, exportEnabled: true }]],
    ["- item\n\n  <!-- @node:toc -->", [{ depth: 2, exportEnabled: true }]],
    ["<!-- @node:tocx -->", []],
    ["<!-- @node:toc --> trailing", []],
  ])("%j", (md, expected) => {
    expect(tocNodes(docOf(md))).toEqual(expected);
  });

  test("export=0 is written back as export=false", () => {
    expect(serializeMarkdown(docOf("<!-- @node:toc export=0 -->\n\n# A"))).toBe(
      "<!-- @node:toc export=false -->\n\n# A\n",
    );
  });

  test("the generated list is consumed with the comment and rebuilt from the current headings", () => {
    const doc = docOf("<!-- @node:toc -->\n* [Old](#old)\n\n# New\n\n## Sub");
    expect(doc.childCount).toBe(3);
    expect(serializeMarkdown(doc)).toBe("<!-- @node:toc -->\n* [New](#new)\n  * [Sub](#sub)\n\n# New\n\n## Sub\n");
  });
});

describe("the headings a block lists", () => {
  test("every non-blank heading in document order, with its level", () => {
    const doc = docOf("# One\n\n#   \n\n> ## In quote\n\n###### Six");
    expect(headingsOf(doc).map(({ level, text }) => [level, text])).toEqual([
      [1, "One"],
      [2, "In quote"],
      [6, "Six"],
    ]);
  });
});
