import { describe, expect, test } from "vitest";
import { parseMarkdownSync, serializeMarkdown } from "../../markdown";
import { applyColour, clearColour, coloursOf, dragFontSize, storedFontSize, stripDelimiters } from "./formula";

describe("the math block's settings in the Markdown text", () => {
  const block = (md: string) => parseMarkdownSync(md).doc.firstChild!;

  test.each([
    ["<!-- @node:math fontSize=50 -->\n$$\nx\n$$", 20],
    ["<!-- @node:math fontSize=0.1 -->\n$$\nx\n$$", 0.3],
    ["<!-- @node:math fontSize=big -->\n$$\nx\n$$", null],
    ["$$\nx\n$$", null],
  ])("%j reads fontSize %s", (md, size) => {
    expect(block(md).attrs.fontSize).toBe(size);
  });

  test("a size dragged back to 1.0 is stored as null and writes no comment; 1.5 with a caption does", () => {
    expect(storedFontSize(1.0)).toBeNull();
    expect(storedFontSize(1.04)).toBeNull();
    const node = block("$$\nE=mc^2\n$$");
    const doc = (attrs: Record<string, unknown>) =>
      node.type.schema.topNodeType.create(null, node.type.create({ ...node.attrs, ...attrs }));
    expect(serializeMarkdown(doc({ fontSize: storedFontSize(1.0) }))).toBe("$$\nE=mc^2\n$$\n");
    expect(serializeMarkdown(doc({ fontSize: storedFontSize(1.5), caption: "x" }))).toBe(
      '<!-- @node:math fontSize=1.5 caption="x" -->\n$$\nE=mc^2\n$$\n',
    );
  });

  test("dragging grows along the axis that moved more, within 0.3 and 20", () => {
    expect(dragFontSize(1, 100, 10, "br")).toBeCloseTo(1.8);
    expect(dragFontSize(1, 100, 10, "bl")).toBeCloseTo(0.3);
    expect(dragFontSize(1, 5, -50, "tr")).toBeCloseTo(1.4);
    expect(dragFontSize(19, 500, 0, "tr")).toBe(20);
  });
});

describe("saving the source", () => {
  test.each([
    ["$$ x^2 $$", "x^2"],
    ["$x$", "x"],
    ["  a + b  ", "a + b"],
    ["$a$ and $b$", "$a$ and $b$"],
  ])("%j is stored as %j", (source, formula) => {
    expect(stripDelimiters(source)).toBe(formula);
  });
});

describe("the colour tool", () => {
  test.each([
    ["the caret's block is recoloured", "\\textcolor{red}{ab}", 17, 17, "\\textcolor{blue}{ab}", 17],
    ["a selection inside plain text is wrapped", "ab", 1, 2, "a\\textcolor{blue}{b}", 19],
    ["a caret outside any block colours the whole source", "ab", 1, 1, "\\textcolor{blue}{ab}", 17],
    ["a whole-source block is recoloured", "\\textcolor{red}{ab}", 0, 19, "\\textcolor{blue}{ab}", 17],
    [
      "a selection covering a block's inner text recolours it",
      "x\\textcolor{red}{ab}y",
      17,
      19,
      "x\\textcolor{blue}{ab}y",
      18,
    ],
    [
      "a selection inside a block's inner text is wrapped",
      "\\textcolor{red}{abc}",
      17,
      18,
      "\\textcolor{red}{a\\textcolor{blue}{b}c}",
      35,
    ],
  ])("%s", (_name, source, start, end, text, caret) => {
    expect(applyColour(source, start, end, "blue")).toEqual({ text, caret });
  });

  test("clearing unwraps the block the same rules pick, and leaves plain selections", () => {
    expect(clearColour("a\\textcolor{red}{b}c", 18, 18)).toEqual({ text: "abc", caret: 1 });
    expect(clearColour("\\textcolor{red}{ab}", 1, 1)).toEqual({ text: "ab", caret: 0 });
    expect(clearColour("ab", 0, 1)).toEqual({ text: "ab", caret: 0 });
  });

  test("the document's colours, once each and sorted; an unmatched brace ends the scan", () => {
    expect(
      coloursOf(["\\textcolor{red}{a} \\textcolor{#00f}{b}", "\\textcolor{red}{c}", "\\textcolor{green}{oops"]),
    ).toEqual(["#00f", "red"]);
  });
});
