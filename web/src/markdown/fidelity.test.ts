import { describe, expect, test, vi } from "vitest";
import { Fragment, type Node } from "prosemirror-model";
import { defaultMarkdownContext, parseMarkdownSync } from "./parse";
import { serializeDocumentResult } from "./serialize";
import {
  assembleFidelity,
  formatFidelitySummary,
  planFidelity,
  resetFidelityCounters,
  writeWithFidelity,
} from "./fidelity";
import { writeNormalised } from "./write";
import { referenceHtml, tightLists } from "./testing/testReference";

const context = defaultMarkdownContext();

function open(raw: string) {
  const parsed = parseMarkdownSync(raw, { context });
  return { doc: parsed.doc, snapshot: parsed.getFidelity() };
}

function save(doc: Node, snapshot: ReturnType<typeof open>["snapshot"]): string {
  return serializeDocumentResult(doc, {}, undefined, context, snapshot).markdown;
}

function replaceChild(doc: Node, index: number, node: Node | null): Node {
  const kids: Node[] = [];
  doc.forEach((n, _o, i) => {
    if (i !== index) kids.push(n);
    else if (node) kids.push(node);
  });
  return doc.copy(Fragment.from(kids));
}

function withText(block: Node, extra: string): Node {
  const schema = block.type.schema;
  return block.type.create(block.attrs, schema.text(block.textContent + extra));
}

/** " EDITED" typed at the end of the block's last text block; a block without one is only touched. */
function edited(block: Node): Node {
  if (block.isTextblock) return block.copy(block.content.append(Fragment.from(block.type.schema.text(" EDITED"))));
  let last = -1;
  block.forEach((child, _offset, index) => {
    let text = child.isTextblock;
    child.descendants((n) => !(text ||= n.isTextblock));
    if (text) last = index;
  });
  if (last < 0) return block.type.create(block.attrs, block.content, block.marks);
  return block.copy(block.content.replaceChild(last, edited(block.child(last))));
}

const hasFootnote = (block: Node) => {
  let found = false;
  block.descendants((n) => !(found ||= n.type.name === "footnoteRef"));
  return found;
};

const corpus: Record<string, string> = {
  crlfWithBom:
    "\uFEFF# Release notes\r\n\r\nThe first paragraph has  odd   spacing.\r\nIt wraps here.\r\n\r\n* one\r\n* two\r\n  * nested\r\n\r\n| a | b |\r\n|---|---|\r\n| 1 | 2 |\r\n\r\nLast line.\r\n",
  frontmatterYaml:
    '---\ntitle: Plan --> next\ntags: [a, b]\n---\n\n# Plan\n\nBody with a note[^1] and [a link][site].\n\n[site]: https://example.com "Example"\n\n[^1]: A note\n    that continues.\n',
  frontmatterToml: '+++\ntitle = "x"\n+++\n\nText after TOML.\n',
  trailingBlanks: "Para one.   \n\n\n\nPara two.\n\n\n",
  commentsAndDirectives:
    "<!-- a plain comment -->\n\n<!-- @node:codeBlock showLang=false -->\n```python\nprint('hi')\n```\n\n<!-- @node:math fontSize=1.5 caption=\"Energy\" -->\n$$\nE=mc^2\n$$\n\nInline $x^2$ math.\n",
  alertsAndLists:
    "> [!NOTE]\n> Remember this.\n\n1. first\n2. second\n   - [ ] task\n   - [x] done\n\n-tight item\n\n```js\nconst a = 1;\n```\n\nText with <sup>sup</sup>, <kbd>Ctrl</kbd> and ==mark==.\n",
  cjk: "中文**「重点」**中文\n\n第二段，含有\u200C用户的零宽字符。\n",
  htmlAndLinks: [
    '<p align="center">',
    '  <img src="logo.png" alt="Logo" width="120">',
    "</p>",
    "",
    '<a name="top"></a>',
    "# Project",
    "",
    'Press <kbd>Ctrl</kbd>, read <abbr title="HyperText Markup">HTML</abbr> <!-- TODO: [![CI](b.svg)](ci) --> and break<br/>here.',
    "",
    "<br>",
    "",
    '- An item with <span class="x">inline HTML</span>',
    "- <details>",
    "  <summary>More</summary>",
    "",
    "  Hidden *text*.",
    "",
    "  </details>",
    "",
    "> A quote with <b>bold</b> HTML.",
    "",
    "| Name | Notes |",
    "| --- | --- |",
    "| <code>a\\|b</code> | x<br>y |",
    "",
    "See [`Set-Cookie` object](#set-cookie), [Declaring _program_ variable](#x) and [the **strong** part](#y).",
    "",
    "**Note that [the release](https://example.com/r) is out.**",
    "",
    "<!-- [![CI](https://ci.example.com/badge.svg)](https://ci.example.com) -->",
    "Last paragraph.",
    "",
  ].join("\n"),
};

/** Corpus texts whose normalised form cannot render as they do under a plain GFM renderer. */
const RENDERED_OTHERWISE: Record<string, string> = {
  alertsAndLists:
    'the reader\'s "-x" list items and "==x==" highlights; an alert\'s type is written on a line of its own',
};

describe("corpus", () => {
  test.each(Object.entries(corpus))("%s comes back byte for byte unedited", (_name, raw) => {
    const { doc, snapshot } = open(raw);
    expect(snapshot?.wholeText).toBeFalsy();
    expect(save(doc, snapshot)).toBe(raw);
  });

  test.each(Object.entries(corpus))(
    "%s: editing each top-level block in turn changes only that block's lines",
    (_name, raw) => {
      const { doc, snapshot } = open(raw);
      const eol = raw.includes("\r\n") ? "\r\n" : "\n";
      doc.forEach((block, _offset, index) => {
        // A block with a footnote writes its definition again too (see "edits").
        if (hasFootnote(block)) return;
        const segment = snapshot!.segments[snapshot!.nodeToSegment.get(block)!];
        const changed = edited(block);
        const out = save(replaceChild(doc, index, changed), snapshot);
        expect(out).not.toContain("\r\r\n");
        if (eol === "\r\n") expect(out.replace(/\r\n/g, "")).not.toContain("\n");
        // Every line before the block stands as it was, every line after it too,
        // after exactly one blank line.
        const before = raw.slice(0, segment.rawFrom);
        const after = raw.slice(segment.rawTo).replace(/^(?:[ \t]*\r?\n)+/, "");
        expect(out.startsWith(before)).toBe(true);
        expect(out.endsWith(after)).toBe(true);
        const own = out.slice(before.length, out.length - after.length);
        if (after) expect(own.endsWith(eol + eol) && !own.endsWith(eol + eol + eol)).toBe(true);
        if (changed.textContent.includes("EDITED")) expect(own).toContain("EDITED");
        // What was written in its place is the edited HTML source as it stands,
        // or reads back as the edited block.
        if (changed.type.name === "html_block") expect(own.trimEnd()).toBe(changed.textContent);
        else expect(parseMarkdownSync(own, { context }).doc.child(0).toJSON()).toEqual(changed.toJSON());
      });
    },
  );

  test.each(Object.entries(corpus))(
    "%s: the normalised form reads back as the same document, renders alike and is stable",
    (name, raw) => {
      const first = parseMarkdownSync(raw, { context }).doc;
      const written = writeNormalised(first, { linkStyle: "reference" }, context).markdown;
      const again = parseMarkdownSync(written, { context }).doc;
      expect(again.toString()).toBe(first.toString());
      expect(again.eq(first)).toBe(true);
      expect(writeNormalised(again, { linkStyle: "reference" }, context).markdown).toBe(written);
      if (!(name in RENDERED_OTHERWISE))
        expect(tightLists(referenceHtml(written))).toBe(tightLists(referenceHtml(raw.replace(/\r\n/g, "\n"))));
    },
  );
});

describe("a snapshot built a step per call", () => {
  /** What a snapshot says of the text, with each block's segment in document order. */
  const shape = (doc: Node, snapshot: ReturnType<typeof open>["snapshot"]) => {
    const order: (number | undefined)[] = [];
    doc.forEach((block) => void order.push(snapshot?.nodeToSegment.get(block)));
    const segments = snapshot?.segments.map(({ nodes, ...rest }) => ({ ...rest, nodes: nodes?.length }));
    return {
      segments,
      order,
      eol: snapshot?.eol,
      labels: [...(snapshot?.footnoteLabels ?? [])],
      whole: snapshot?.wholeText,
    };
  };
  // Long enough to take many steps: more lines, and more blocks, than one step goes through.
  const long =
    Array.from({ length: 3000 }, (_, i) => `Paragraph ${i} with a note[^${i % 7}].\n\n- item ${i}`).join("\n\n") +
    "\n\n" +
    Array.from({ length: 7 }, (_, i) => `[^${i}]: Note ${i}.`).join("\n\n") +
    "\n";

  test.each(Object.entries({ ...corpus, long, unaligned: "a\n\n<div>\n\nb\n" }))(
    "%s: is the snapshot built at once",
    (_name, raw) => {
      const whole = open(raw);
      const parsed = parseMarkdownSync(raw, { context });
      let calls = 1;
      let snapshot = parsed.getFidelityUntil!(-Infinity);
      for (; snapshot === undefined; calls++) snapshot = parsed.getFidelityUntil!(-Infinity);
      expect(shape(parsed.doc, snapshot)).toEqual(shape(whole.doc, whole.snapshot));
      if (raw === long) expect(calls).toBeGreaterThan(10);
      // Once built, it is kept.
      expect(parsed.getFidelity()).toBe(snapshot);
    },
  );
});

describe("edits", () => {
  const raw = "# Title\r\n\r\nFirst para.\r\n\r\nSecond para.\r\n\r\nThird para.\r\n";

  test("an edited paragraph of a CRLF file is rewritten in CRLF with one blank line around it", () => {
    const { doc, snapshot } = open(raw);
    const out = save(replaceChild(doc, 2, withText(doc.child(2), " More")), snapshot);
    expect(out).toBe("# Title\r\n\r\nFirst para.\r\n\r\nSecond para. More\r\n\r\nThird para.\r\n");
  });

  test("a deleted block leaves exactly one blank line between its neighbours", () => {
    const { doc, snapshot } = open(raw);
    expect(save(replaceChild(doc, 2, null), snapshot)).toBe("# Title\r\n\r\nFirst para.\r\n\r\nThird para.\r\n");
  });

  test.each([
    ["the first block copied before itself", (kids: Node[]) => [kids[0], ...kids]],
    ["the first block deleted", (kids: Node[]) => kids.slice(1)],
    ["a block moved to the front", (kids: Node[]) => [kids[2], kids[0], kids[1]]],
  ])("a byte-order mark stays at the start of the file when %s", (_name, change) => {
    const { doc, snapshot } = open("\uFEFF# Title\n\nPara one.\n\nPara two.\n");
    const kids: Node[] = [];
    doc.forEach((n) => kids.push(n));
    const changed = doc.copy(Fragment.from(change(kids)));
    const out = save(changed, snapshot);
    expect(out.startsWith("\uFEFF") && out.indexOf("\uFEFF", 1) < 0, JSON.stringify(out)).toBe(true);
    expect(out.slice(1, 2)).not.toBe("\n");
    expect(open(out).doc.eq(changed)).toBe(true);
  });

  test.each([
    ["the paragraph between two ordered lists deleted", "1. a\n2. b\n\nPara.\n\n3. c\n", (k: Node[]) => [k[0], k[2]]],
    ["the paragraph between two bullet lists deleted", "- a\n\nPara.\n\n- c\n", (k: Node[]) => [k[0], k[2]]],
    ["a list copied after itself", "1. a\n2. b\n\nPara.\n", (k: Node[]) => [k[0], k[0], k[1]]],
    ["the second of two lists edited", "* a\n\n- b\n\nPara.\n", (k: Node[]) => [k[0], edited(k[1]), k[2]]],
  ])("two lists of one kind side by side still read back as two when %s", (_name, raw, change) => {
    const { doc, snapshot } = open(raw);
    const kids: Node[] = [];
    doc.forEach((n) => kids.push(n));
    const changed = doc.copy(Fragment.from(change(kids)));
    const out = save(changed, snapshot);
    expect(open(out).doc.eq(changed), JSON.stringify(out)).toBe(true);
  });

  test("a paragraph added after the last block follows one blank line and the file ends with one line break", () => {
    const { doc, snapshot } = open("A.\n\nB.\n\n\n");
    const schema = doc.type.schema;
    const added = doc.copy(doc.content.append(Fragment.from(schema.nodes.paragraph.create(null, schema.text("C.")))));
    expect(save(added, snapshot)).toBe("A.\n\nB.\n\nC.\n");
  });

  test("the editor's trailing placeholder paragraph writes nothing", () => {
    const { doc, snapshot } = open("```\ncode\n```\n");
    const withPlaceholder = doc.copy(doc.content.append(Fragment.from(doc.type.schema.nodes.paragraph.create())));
    expect(save(withPlaceholder, snapshot)).toBe("```\ncode\n```\n");
  });

  const FOOTNOTED = "Intro[^a].\n\nOther[^b].\n\n[^a]: Old *note*\n    continued.\n\n[^b]: Kept note.\n";
  test.each([
    [
      "a changed paragraph with a footnote leaves its unchanged definition where it stands",
      (doc: Node) => {
        const para = doc.child(0);
        return replaceChild(
          doc,
          0,
          para.type.create(null, [doc.type.schema.text("Changed"), para.child(1), doc.type.schema.text(".")]),
        );
      },
      "Changed[^a].\n\nOther[^b].\n\n[^a]: Old *note*\n    continued.\n\n[^b]: Kept note.\n",
    ],
    [
      "a changed note is written anew in its definition's place, continuation lines included",
      (doc: Node) => {
        const para = doc.child(0);
        const ref = para.child(1);
        return replaceChild(
          doc,
          0,
          para.type.create(null, [
            para.child(0),
            ref.type.create({ ...ref.attrs, content: "New note" }),
            para.child(2),
          ]),
        );
      },
      "Intro[^a].\n\nOther[^b].\n\n[^a]: New note\n\n[^b]: Kept note.\n",
    ],
    [
      "a removed reference takes its definition with it",
      (doc: Node) => replaceChild(doc, 1, doc.type.schema.nodes.paragraph.create(null, doc.type.schema.text("Other."))),
      "Intro[^a].\n\nOther.\n\n[^a]: Old *note*\n    continued.\n",
    ],
    [
      "a paragraph added at the end goes before the definitions that end the file",
      (doc: Node) =>
        doc.copy(
          doc.content.append(
            Fragment.from(doc.type.schema.nodes.paragraph.create(null, doc.type.schema.text("Added."))),
          ),
        ),
      "Intro[^a].\n\nOther[^b].\n\nAdded.\n\n[^a]: Old *note*\n    continued.\n\n[^b]: Kept note.\n",
    ],
  ])("%s", (_name, change, expected) => {
    const { doc, snapshot } = open(FOOTNOTED);
    expect(save(change(doc), snapshot)).toBe(expected);
  });

  test("footnote labels that are not numbers stay as written when another block changes", () => {
    const source = "See[^note].\n\nOther.\n\n[^note]: Text.\n";
    const { doc, snapshot } = open(source);
    const out = save(replaceChild(doc, 1, withText(doc.child(1), "!")), snapshot);
    expect(out).toBe("See[^note].\n\nOther.!\n\n[^note]: Text.\n");
  });

  test("reordered blocks and any change in a document with a TOC fall back to the normalised form", () => {
    resetFidelityCounters();
    const { doc, snapshot } = open("- a\n\nB.\n");
    const swapped = doc.copy(Fragment.from([doc.child(1), doc.child(0)]));
    expect(save(swapped, snapshot)).toBe("B.\n\n* a\n");
    const toc = open("<!-- @node:toc -->\n* [A](#a)\n\n# A\n\nText.\n");
    const out = save(replaceChild(toc.doc, 2, withText(toc.doc.child(2), "!")), toc.snapshot);
    expect(out).toBe("<!-- @node:toc -->\n* [A](#a)\n\n# A\n\nText.!\n");
    expect(formatFidelitySummary()).toContain("让位原因: reordered-blocks×1, hostile-node×1");
  });

  test("an unedited degraded or unmappable document is still written back unchanged", () => {
    const odd = "x\n\n\n\n\n- y\n\n```\n\n```\n";
    const { doc, snapshot } = open(odd);
    expect(save(doc, snapshot)).toBe(odd);
  });
});

/** A repeatable sequence of numbers in [0, 1). */
const seeded = (seed: number) => () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;

function blocks(doc: Node): Node[] {
  const kids: Node[] = [];
  doc.forEach((n) => kids.push(n));
  return kids;
}

/**
 * One random edit of the top level, of the first `kinds` kinds: a block
 * edited, removed, standing twice, put back as loaded, a new paragraph
 * after it, or swapped with the next.
 */
function randomEdit(doc: Node, original: readonly Node[], random: () => number, kinds: number): Node {
  const kids = blocks(doc);
  const at = Math.floor(random() * kids.length);
  const kind = Math.floor(random() * kinds);
  const schema = doc.type.schema;
  if (kind === 0) kids[at] = edited(kids[at]);
  else if (kind === 1 && kids.length > 1) kids.splice(at, 1);
  else if (kind === 2) kids.splice(at, 0, kids[at]);
  else if (kind === 4) kids.splice(at + 1, 0, schema.nodes.paragraph.create(null, schema.text("new")));
  else if (kind === 5 && at + 1 < kids.length) [kids[at], kids[at + 1]] = [kids[at + 1], kids[at]];
  else if (at < original.length) kids[at] = original[at];
  return doc.copy(Fragment.from(kids));
}

describe("writes after many edits", () => {
  // The writer keeps per-block facts from one write to the next (blocks are
  // immutable): after any run of edits, each written at every step, the text
  // is the one a writer that kept nothing (a fresh copy of the module) writes.
  const FOOTNOTES = "Intro[^a].\n\nOther[^b].\n\nMore.\n\n[^a]: Old note.\n\n[^b]: Kept.\n";

  test.each(Object.keys(corpus).concat("footnotes"))("%s", async (name) => {
    const { doc: loaded, snapshot } = open(name === "footnotes" ? FOOTNOTES : corpus[name]);
    const original = blocks(loaded);
    const random = seeded(name.length * 7919);
    const docs: Node[] = [];
    const written: string[] = [];
    let doc = loaded;
    for (let step = 0; step < 30; step++) {
      doc = randomEdit(doc, original, random, 4);
      docs.push(doc);
      written.push(save(doc, snapshot));
    }
    vi.resetModules();
    const fresh = await import("./serialize");
    for (const step of [29, 17, 3]) {
      const cold = fresh.serializeDocumentResult(docs[step], {}, undefined, context, snapshot).markdown;
      expect(written[step], `step ${step}`).toBe(cold);
    }
  });
});

describe("writes that keep the unedited blocks as runs", () => {
  // The write plans only the blocks between the unedited ones at the start
  // and the end of the document: after any run of edits its text (or its
  // giving way) is the block-by-block plan's.
  const texts: Record<string, string> = {
    ...corpus,
    footnotes: "Intro[^a].\n\nOther[^b].\n\n- x[^a]\n\nMore.\n\n[^a]: Old note.\n\n[^b]: Kept.\n",
    neighbouringLists: "- a\n- b\n\n* c\n\n[x]: /x\n\n* d\n\n1. one\n\n1) two\n\nText.\n\n- e\n\n| a |\n|---|\n| 1 |\n",
    long: Object.values(corpus)
      .map((raw) => raw.replace(/^\uFEFF/, "").replace(/\r\n/g, "\n"))
      .filter((raw) => !/^(---|\+\+\+)\n/.test(raw))
      .join("\n"),
  };
  const blockByBlock = (doc: Node, snapshot: NonNullable<ReturnType<typeof open>["snapshot"]>) => {
    const plan = planFidelity(doc, snapshot);
    const out = "ops" in plan ? assembleFidelity(plan, snapshot, context) : plan;
    return out.ok ? out.markdown : null;
  };
  const inRuns = (doc: Node, snapshot: NonNullable<ReturnType<typeof open>["snapshot"]>) => {
    const out = writeWithFidelity(doc, snapshot, context);
    return out.ok ? out.markdown : null;
  };

  test.each(Object.keys(texts))("%s", (name) => {
    const { doc: loaded, snapshot } = open(texts[name]);
    expect(snapshot?.wholeText).toBeFalsy();
    const original = blocks(loaded);
    for (let seed = 1; seed <= 12; seed++) {
      const random = seeded(seed * 7919 + name.length);
      let doc = loaded;
      for (let step = 0; step < 8; step++) {
        doc = randomEdit(doc, original, random, 6);
        expect(inRuns(doc, snapshot!), `seed ${seed} step ${step}`).toBe(blockByBlock(doc, snapshot!));
      }
    }
  });
});

describe("mixed line endings", () => {
  test.each([
    ["CRLF lines among LF lines", "# T\n\nOne\r\ntwo.\r\n\r\nThree\nfour.\n\nEdit me.\n"],
    ["bare CRs among LF lines", "# T\r\rOne\rtwo.\n\nThree\nfour.\n\nEdit me.\n"],
    ["a code block and a list in CRLF in an LF file", "```js\r\na();\r\n```\r\n\r\n- x\r\n- y\n\nEdit me.\n"],
  ])(
    "%s: an edit elsewhere keeps them, and the written text reads back as the document and writes back unchanged",
    (_name, raw) => {
      const { doc, snapshot } = open(raw);
      const changed = replaceChild(doc, doc.childCount - 1, edited(doc.child(doc.childCount - 1)));
      const out = save(changed, snapshot);
      const head = raw.slice(0, raw.indexOf("Edit me."));
      expect(out.startsWith(head)).toBe(true);
      expect(out.slice(head.length).replace(/\r/g, "")).toBe("Edit me. EDITED\n");
      const back = open(out);
      expect(back.doc.eq(changed)).toBe(true);
      expect(save(back.doc, back.snapshot)).toBe(out);
    },
  );
});

describe("fidelity summary", () => {
  test("counts and percentages", () => {
    resetFidelityCounters();
    expect(formatFidelitySummary()).toBe(
      "── 保真（块级原文回填）──\n快照: n=0 建成=0（—%）  失败原因: （无）\n装配: n=0 成功=0（—%）  让位原因: （无）",
    );
    const { doc, snapshot } = open("a\n");
    save(doc, snapshot);
    expect(formatFidelitySummary()).toContain("快照: n=1 建成=1（100.0%）");
    expect(formatFidelitySummary()).toContain("装配: n=1 成功=1（100.0%）");
  });
});
