// Every example of the CommonMark specification: opening and saving without
// edits gives the same bytes, the normalised form reads back as the same
// document, and it renders as the example does.

import { describe, expect, test } from "vitest";
import spec from "commonmark-spec";
import { defaultMarkdownContext, parseMarkdownSync } from "./parse";
import { serializeDocumentResult } from "./serialize";
import { writeNormalised } from "./write";
import { referenceHtml, tightLists } from "./testing/testReference";

const examples = (spec as { tests: Array<{ markdown: string; number: number; section: string }> }).tests.map((t) => ({
  ...t,
  markdown: t.markdown.replace(/→/g, "\t"),
}));

const quiet = <T>(f: () => T): T => {
  const warn = console.warn;
  const error = console.error;
  console.warn = console.error = () => {};
  try {
    return f();
  } finally {
    console.warn = warn;
    console.error = error;
  }
};

const NESTED_ALIKE = "emphasis inside emphasis of its own kind: a mark is held once";
const BOLD_ITALIC = "strong and emphasis over the same text are written with strong outside";
const LINK_INSIDE = "emphasis and a link over the same text are written with the link inside";

/**
 * Examples whose normalised form cannot render as the example does, each for
 * a stated reading or writing rule (the tight or loose list the writer
 * chooses is compared away for every example).
 */
const RENDERED_OTHERWISE: Record<number, string> = {
  129: "an empty fenced block is dropped by the reader",
  130: "an empty fenced block is dropped by the reader",
  200: "a link definition without a URL is not kept",
  218: "only the document's top-level link definitions are read",
  261: 'the reader takes "-x" and "2.x" as list items',
  264: "the reader squeezes three or more line breaks to two",
  269: 'the reader takes "-x" as a list item',
  304: "the reader starts an ordered list after a paragraph line",
  318: "the reader squeezes three or more line breaks to two (the fence opens on a list-marker line)",
  369: NESTED_ALIKE,
  373: NESTED_ALIKE,
  389: NESTED_ALIKE,
  407: NESTED_ALIKE,
  408: NESTED_ALIKE,
  409: NESTED_ALIKE,
  416: BOLD_ITALIC,
  417: NESTED_ALIKE,
  418: NESTED_ALIKE,
  419: NESTED_ALIKE,
  425: NESTED_ALIKE,
  426: NESTED_ALIKE,
  427: NESTED_ALIKE,
  432: NESTED_ALIKE,
  433: LINK_INSIDE,
  461: NESTED_ALIKE,
  463: NESTED_ALIKE,
  464: NESTED_ALIKE,
  465: NESTED_ALIKE,
  466: NESTED_ALIKE,
  467: BOLD_ITALIC,
  468: NESTED_ALIKE,
  484: "a link without text holds nothing a mark could cover",
  487: "a link without text holds nothing a mark could cover",
  606: "a bare address is plain text in the document, so the escape that kept it from being one is not kept",
};

describe("CommonMark examples", () => {
  const context = defaultMarkdownContext();
  const normalised = (markdown: string) =>
    writeNormalised(
      parseMarkdownSync(markdown, { context }).doc,
      { linkStyle: "reference", optimization: { trimSpaces: false } },
      context,
    ).markdown;

  test("open then save without edits is byte-identical", () => {
    const failed = quiet(() =>
      examples.filter((ex) => {
        const parsed = parseMarkdownSync(ex.markdown, { context });
        const out = serializeDocumentResult(parsed.doc, {}, undefined, context, parsed.getFidelity());
        return out.markdown !== ex.markdown;
      }),
    );
    expect(failed.map((ex) => ex.number)).toEqual([]);
  });

  test("the normalised form reads back as the same document", () => {
    const failed = quiet(() =>
      examples.flatMap((ex) => {
        const first = parseMarkdownSync(ex.markdown, { context }).doc;
        const written = normalised(ex.markdown);
        const again = parseMarkdownSync(written, { context }).doc;
        return again.eq(first)
          ? []
          : [{ n: ex.number, md: ex.markdown, written, first: first.toString(), again: again.toString() }];
      }),
    );
    if (failed.length) console.log(JSON.stringify(failed.slice(0, 400), null, 1));
    expect(failed.map((f) => f.n)).toEqual([]);
  });

  test("the normalised form renders as the example does", () => {
    const rendered = quiet(() =>
      examples.map((ex) => ({
        n: ex.number,
        same: tightLists(referenceHtml(normalised(ex.markdown))) === tightLists(referenceHtml(ex.markdown)),
      })),
    );
    expect(rendered.filter((r) => !r.same).map((r) => r.n)).toEqual(Object.keys(RENDERED_OTHERWISE).map(Number));
  });
});
