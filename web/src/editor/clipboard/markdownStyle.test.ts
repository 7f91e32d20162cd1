import { describe, expect, it } from "vitest";
import {
  EditorContext,
  markdownStyleSlice,
  parseMarkdownSync,
  createMarkdownContext,
  serializeDocumentResult,
} from "../../markdown";
import { detectMarkdownStyle, detectStyle } from "./markdownStyle";

describe("writing-style detection", () => {
  const table: Array<[string, string, Record<string, unknown>]> = [
    ["blank text", "  \n\n", {}],
    ["one bullet is below the minimum", "- a\n", {}],
    ["two bullets of one kind decide", "+ a\n+ b\n", { bullet: "+" }],
    ["a tie chooses nothing", "- a\n* b\n", {}],
    [
      "one rule decides, a dash line under text is a heading",
      "text\n---\n\n___\n",
      { thematicBreak: "_", headingStyle: "setext" },
    ],
    ["underscore emphasis and strong", "an _em_ and __strong__ and _more_ and *one*\n", { emphasis: "_", strong: "_" }],
    ["snake_case words are no emphasis", "a_b_c and d_e_f\n", {}],
    ["emphasis inside code does not count", "`_a_` `_b_` *c*\n", {}],
    ["a definition makes reference links", "[a]: https://example.com\n", { linkStyle: "reference" }],
    ["the first fence decides", "~~~\ncode\n~~~\n\n```\nmore\n```\n", { fence: "~" }],
    ["repeated numbers keep repeating", "1. a\n1. b\n1. c\n", { incrementListMarker: false }],
    ["counted numbers are the default", "1. a\n2. b\n", {}],
    ["the parenthesis delimiter", "1) a\n2) b\n", { orderedDelimiter: ")" }],
    ["spaces breaks win over backslash", "a  \nb  \nc\\\nd\n", { hardBreak: "spaces" }],
    ["html breaks", "a<br>b\n", { hardBreak: "html" }],
    ["backslash breaks are the default", "a\\\nb\n", {}],
    ["closed ATX headings", "# A #\n## B ##\n### C\n", { atxClosing: true }],
    ["lines inside fences and front matter are not read", "---\nx: - a\n---\n```\n- a\n- b\n```\n", {}],
    ["setext against ATX, tied", "A\n===\n# B\n", {}],
  ];
  for (const [name, text, expected] of table) {
    it(name, () => expect(detectMarkdownStyle(text)).toEqual(expected));
  }

  it("fills an empty style only when asked to", () => {
    const context = new EditorContext();
    detectStyle(context, "- a\n- b\n", "fill-if-empty");
    expect(context.get(markdownStyleSlice)).toEqual({ bullet: "-" });
    detectStyle(context, "+ a\n+ b\n", "fill-if-empty");
    expect(context.get(markdownStyleSlice)).toEqual({ bullet: "-" });
    detectStyle(context, "+ a\n+ b\n", "replace");
    expect(context.get(markdownStyleSlice)).toEqual({ bullet: "+" });
  });

  it("keeps the file's characters when blocks are written anew", () => {
    const context = createMarkdownContext();
    const text = "+ a\n+ b\n\n___\n\n1. x\n1. y\n";
    detectStyle(context, text, "replace");
    const doc = parseMarkdownSync(text, { context }).doc;
    const written = serializeDocumentResult(doc, {}, undefined, context, null).markdown;
    expect(written).toBe("+ a\n+ b\n\n___\n\n1. x\n1. y\n");
  });
});
