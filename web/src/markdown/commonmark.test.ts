// Every example of the CommonMark specification: opening and saving without
// edits gives the same bytes, and the normalised form reads back as the same
// document.

import { describe, expect, test } from "vitest";
import spec from "commonmark-spec";
import { defaultMarkdownContext, parseMarkdownSync } from "./parse";
import { serializeDocumentResult } from "./serialize";
import { writeNormalised } from "./write";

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

describe("CommonMark examples", () => {
  const context = defaultMarkdownContext();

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
        const written = writeNormalised(first, { linkStyle: "reference", optimization: { trimSpaces: false } }, context).markdown;
        const again = parseMarkdownSync(written, { context }).doc;
        return again.eq(first) ? [] : [{ n: ex.number, md: ex.markdown, written, first: first.toString(), again: again.toString() }];
      }),
    );
    if (failed.length) console.log(JSON.stringify(failed.slice(0, 400), null, 1));
    expect(failed.map((f) => f.n)).toEqual([]);
  });
});
