import { describe, expect, test } from "vitest";
import { previewCut } from "./previewCut";

describe("where a long text's first part may end", () => {
  const tail = "\n\n" + "Tail paragraph.\n\n".repeat(20);
  // Each text: an opening stretch with blank lines where no cut may fall,
  // then a paragraph before which the first cut falls.
  test.each([
    ["after a paragraph", "Para one.\n\n"],
    ["not inside a fence holding a blank line", "```\ncode\n\nmore\n```\n\n"],
    ["not inside a formula block", "$$\nx\n\ny\n$$\n\n"],
    ["not inside an HTML comment holding a blank line", "<!--\nnote\n\n-->\n\n"],
    ["not before a line that is indented or a list item", "- item\n\n  more\n\n1. next\n\n"],
    ["not before a quote or a table row", "> q\n\n> r\n\n| a |\n\n"],
  ])("%s", (_name, head) => {
    const text = head + "Next.\n" + tail;
    expect(previewCut(text, 1, 40)).toBe(head.length);
  });

  test.each([
    ["a reference definition", "[r]: https://r.example\n"],
    ["a footnote definition", "[^n]: note\n"],
    ["a definition in a quote", "> [r]: https://r.example\n"],
    ["a definition in a list item, its label over two lines", "- [r\ns]: https://r.example\n"],
  ])("none in a text with %s anywhere", (_name, definition) => {
    expect(previewCut("Para one.\n\nNext.\n" + tail + definition, 1, 40)).toBeNull();
  });

  test("none in a text no longer than the stretch searched, nor where no cut falls in it", () => {
    expect(previewCut("Para one.\n\nNext.\n", 1, 40)).toBeNull();
    expect(previewCut("```\n\n\n\n" + tail, 1, 40)).toBeNull();
  });
});
