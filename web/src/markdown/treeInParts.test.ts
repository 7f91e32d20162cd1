// A text read in parts on several threads must give the tree the whole text
// gives: the parts' trees joined, positions and all, before the transforms.

import { describe, expect, test } from "vitest";
import spec from "commonmark-spec";
import type { Root } from "mdast";
import { normaliseSource, preprocessMarkdown } from "./preprocess";
import { partCuts, previewCut } from "./previewCut";
import { standardSyntaxPlugins } from "./syntax";
import { buildTree, buildTreeInParts, parseOnly } from "./tree";
import { createHelperHandler, createHelpers, type HelperLike } from "./workerHost";
import { parseInWorker, WORKER_PREPROCESSORS } from "./workerParse";

const prepared = (markdown: string) => preprocessMarkdown(normaliseSource(markdown), WORKER_PREPROCESSORS);

/** Every place `previewCut` would cut the text. */
function everyCut(text: string): number[] {
  const cuts: number[] = [];
  for (let at = previewCut(text, 1, text.length - 1); at !== null; at = previewCut(text, at + 1, text.length - 1))
    cuts.push(at);
  return cuts;
}

const MIXED = `---
title: A note

with a blank line
---

# Heading *one*

A paragraph with **strong**, ==marked==, <kbd>K</kbd>, $x^2$ and https://example.com/a.
Second line of it.

Setext heading
==============

- tight item
- another

next paragraph after a list

1. loose item

2. another loose

   still in the item

Quote follows

> quoted
> lines

\`\`\`js
code with

a blank line
\`\`\`

$$
x

y
$$

<!--
a comment

with blank lines
-->

<div>
html block
</div>

| a | b |
| - | -: |
| 1 | 2 |

    indented code

after it

<!-- @node:toc -->

***

Last paragraph with a tab\there.
`;

const examples = (spec as { tests: Array<{ markdown: string }> }).tests
  .map((t) => t.markdown.replace(/→/g, "\t"))
  .filter((markdown) => !markdown.includes("]:"));

describe("a text read in parts", () => {
  const benchLike = Array.from(
    { length: 40 },
    (_, i) =>
      `## Section ${i}\n\nParagraph ${i} with **bold** and \`code\`.\n\n- item one\n- item two\n\n\`\`\`js\nconst x = ${i};\n\`\`\`\n`,
  ).join("\n");
  test.each([
    ["a document of the usual blocks", MIXED.repeat(3)],
    ["sections of paragraphs, lists and code", benchLike],
    ["the CommonMark examples one after another", examples.join("\n\n")],
  ])("cut at every place allowed gives the whole text's tree: %s", async (_name, markdown) => {
    const { text, joiner } = prepared(markdown);
    const cuts = everyCut(text);
    expect(cuts.length).toBeGreaterThan(3);
    const parts: string[] = [];
    const tree = await buildTreeInParts(text, joiner, standardSyntaxPlugins, cuts, async (part) => {
      parts.push(part);
      return JSON.parse(JSON.stringify(parseOnly(part, standardSyntaxPlugins))) as Root;
    });
    expect(parts.length).toBe(cuts.length);
    expect(tree).toEqual(buildTree(text, joiner, standardSyntaxPlugins));
  });

  test.each([
    ["fails to read", () => Promise.reject(new Error("gone"))],
    ["never answers for", () => new Promise<Root>(() => {})],
  ])("a part the other thread %s is read here", async (_name, readPart) => {
    const { text, joiner } = prepared(benchLike);
    const cuts = partCuts(text, 3, 2000);
    const tree = await buildTreeInParts(text, joiner, standardSyntaxPlugins, cuts, readPart, undefined, 20);
    expect(tree).toEqual(buildTree(text, joiner, standardSyntaxPlugins));
  });

  test.each([
    [3, 1, [1 / 3, 2 / 3]],
    [2, 1.5, [0.6]],
  ])("cut into %i parts, the first %f times as long as the others", (parts, lead, shares) => {
    const { text } = prepared(benchLike);
    const cuts = partCuts(text, parts, 2000, lead);
    expect(cuts).toHaveLength(shares.length);
    cuts.forEach((at, k) => {
      expect(at).toBeGreaterThanOrEqual(text.length * shares[k]);
      expect(at).toBeLessThan(text.length * shares[k] + 2000);
    });
  });

  test("no cut where none is allowed", () => {
    expect(partCuts("```\n" + "\n\nline\n".repeat(500), 2, 2000)).toEqual([]);
    for (const definition of ["[r]: https://r.example", "> [r]: https://r.example", "- [\nr\n]: /url"])
      expect(partCuts(benchLike + "\n" + definition + "\n", 2, 2000)).toEqual([]);
  });
});

describe("the parse worker's helpers", () => {
  /** A helper on this thread, answering as a real one does; `fail` makes it fail at its next part. */
  function helper(): HelperLike & { fail: boolean; read: number } {
    const h = {
      onmessage: null,
      onerror: null,
      fail: false,
      read: 0,
      terminate() {},
      postMessage(request) {
        setTimeout(() => {
          if (h.fail) return h.onerror?.(new Error("crashed"));
          h.read++;
          handle(request);
        }, 0);
      },
    } as HelperLike & { fail: boolean; read: number };
    const handle = createHelperHandler(
      { postMessage: (answer) => setTimeout(() => h.onmessage?.({ data: structuredClone(answer) }), 0) },
      (text) => parseOnly(text, standardSyntaxPlugins),
    );
    setTimeout(() => h.onmessage?.({ data: { ready: true } }), 0);
    return h;
  }
  const settle = () => new Promise((resolve) => setTimeout(resolve, 5));
  const text = MIXED.repeat(12);
  const whole = parseInWorker(text, null, true);

  test("a text is read in parts on the helpers that are ready, the same tree and text as read whole", async () => {
    const spawned: Array<ReturnType<typeof helper>> = [];
    const helpers = createHelpers(() => {
      spawned.push(helper());
      return spawned.at(-1)!;
    });
    helpers.start(2);
    helpers.start(2);
    expect(spawned).toHaveLength(2);
    expect(helpers.readers).toHaveLength(0);
    await settle();
    const built = await parseInWorker(text, null, true, undefined, helpers.readers);
    expect(spawned.map((h) => h.read)).toEqual([1, 1]);
    expect(built.stages?.parseParts).toBeDefined();
    expect({ ...built, stages: null }).toEqual({ ...whole, stages: null });
  });

  test("a helper that fails is dropped, and the part it had is read by the worker", async () => {
    const h = helper();
    const helpers = createHelpers(() => h);
    helpers.start(1);
    await settle();
    h.fail = true;
    const built = await parseInWorker(text, null, true, undefined, helpers.readers);
    expect(built.tree).toEqual(whole.tree);
    expect(helpers.readers).toHaveLength(0);
  });
});
