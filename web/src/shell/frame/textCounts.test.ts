import { describe, expect, it } from "vitest";
import { Fragment, Schema, Slice } from "prosemirror-model";
import { countDocument, countDocumentUntil, countWords } from "./textCounts";

describe("countWords", () => {
  it.each<[string, string, [number, number, number]]>([
    ["two English words", "Hello world", [2, 0, 11]],
    ["CJK characters each count, plus the ASCII word", "你好 world", [3, 2, 8]],
    ["punctuation only is no word", "—— !!", [0, 0, 5]],
    ["a word in another script is no word", "привет", [0, 0, 6]],
    ["spaces and line ends only", "  \n\t \n ", [0, 0, 0]],
    ["an emoji is two characters and no word", "😀", [0, 0, 2]],
    ["CJK characters split ASCII runs", "a你b", [3, 1, 3]],
    ["digits count as words; the trimmed ends do not count as characters", "  42 ", [1, 0, 2]],
    ["line ends inside count as characters and separate words", "ab\ncd", [2, 0, 5]],
    ["extension A and compatibility ideographs are CJK; kana is not", "㐀豈かな", [2, 2, 4]],
  ])("%s", (_name, text, [words, cjk, chars]) => {
    expect(countWords(text)).toEqual({ wordCount: words, chineseCharCount: cjk, charCount: chars });
  });
});

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "inline*" },
    blockquote: { group: "block", content: "block+" },
    horizontal_rule: { group: "block" },
    text: { group: "inline" },
    hard_break: { group: "inline", inline: true },
  },
});
const p = (...parts: Array<string | "<br>">) =>
  schema.nodes.paragraph.create(
    null,
    parts.map((x) => (x === "<br>" ? schema.nodes.hard_break.create() : schema.text(x))),
  );

describe("countDocument", () => {
  it("words do not run across blocks or line breaks; characters are the texts without anything between", () => {
    expect(countDocument(schema.nodes.doc.create(null, [p("ab"), p("cd")]))).toEqual({
      wordCount: 2,
      chineseCharCount: 0,
      charCount: 4,
    });
    expect(countDocument(schema.nodes.doc.create(null, [p("ab", "<br>", "cd")]))).toEqual({
      wordCount: 2,
      chineseCharCount: 0,
      charCount: 4,
    });
  });

  it("an empty document counts nothing", () => {
    expect(countDocument(schema.nodes.doc.create(null, [p()]))).toEqual({
      wordCount: 0,
      chineseCharCount: 0,
      charCount: 0,
    });
  });
});

describe("countDocument over its blocks", () => {
  const quote = (...blocks: ReturnType<typeof p>[]) => schema.nodes.blockquote.create(null, blocks);
  const rule = () => schema.nodes.horizontal_rule.create();
  // What the counts are by definition: the whole document's joined texts counted at once.
  const whole = (doc: ReturnType<typeof schema.nodes.doc.create>) => ({
    ...countWords(doc.textBetween(0, doc.content.size, "\n", "\n")),
    charCount: doc.textContent.trim().length,
  });

  it.each<[string, ReturnType<typeof p>[]]>([
    ["blank blocks at both ends are trimmed off", [p("  "), p(" ab "), p("cd  "), p(" \t")]],
    ["blanks between blocks stay characters", [p("ab  "), p("   "), p("  cd")]],
    ["every block blank", [p("   "), p(" "), p()]],
    ["quotes and rules between paragraphs", [p("one"), quote(p("two 你好"), p("three")), rule(), p("four")]],
    ["a quote opening and closing the document", [quote(p("  a"), p("b  ")), p("c"), quote(p(" d "))]],
    ["line breaks and CJK runs", [p("a你b", "<br>", "c"), p("世界"), p(" x ", "<br>")]],
  ])("%s", (_name, blocks) => {
    const doc = schema.nodes.doc.create(null, blocks);
    expect(countDocument(doc)).toEqual(whole(doc));
  });

  it("a count cut short by its deadline goes on from where it stopped, to the counts of the whole", () => {
    const blocks = Array.from({ length: 100 }, (_, i) => p(`word${i} 字`));
    const doc = schema.nodes.doc.create(null, blocks);
    let calls = 1;
    let counts = countDocumentUntil(doc, -Infinity);
    for (; counts === null && calls < 100; calls++) counts = countDocumentUntil(doc, -Infinity);
    expect(calls).toBeGreaterThan(1);
    expect(counts).toEqual(whole(doc));
  });

  it("a count cut short and another document's count meanwhile: each comes to its own whole", () => {
    const make = (tag: string) =>
      schema.nodes.doc.create(
        null,
        Array.from({ length: 100 }, (_, i) => p(`${tag}${i} 字`)),
      );
    const [a, b] = [make("a"), make("b")];
    expect(countDocumentUntil(a, -Infinity)).toBeNull();
    expect(countDocument(b)).toEqual(whole(b));
    let counts = countDocumentUntil(a, -Infinity);
    for (let calls = 0; counts === null && calls < 100; calls++) counts = countDocumentUntil(a, -Infinity);
    expect(counts).toEqual(whole(a));
    expect(countDocument(b)).toEqual(whole(b));
  });

  it("after edits it counts the new document, the blocks kept from before included", () => {
    let doc = schema.nodes.doc.create(null, [p("  lead"), p("middle words here"), p("tail  ")]);
    countDocument(doc);
    const edits: Array<(d: typeof doc) => typeof doc> = [
      (d) => d.replace(1, 1, new Slice(Fragment.from(schema.text("x ")), 0, 0)),
      (d) => d.copy(d.content.replaceChild(1, p("   "))),
      (d) => d.copy(d.content.append(Fragment.from(p("  ")))),
      (d) => d.copy(d.content.replaceChild(0, p(" "))),
      // Blocks added in the middle, removed at the start, the same block twice.
      (d) =>
        d.copy(
          Fragment.from([
            d.child(0),
            p("new 新"),
            p(" "),
            ...Array.from({ length: d.childCount - 1 }, (_, i) => d.child(i + 1)),
          ]),
        ),
      (d) => d.copy(d.content.cut(d.child(0).nodeSize)),
      (d) => d.copy(d.content.append(Fragment.from(d.child(0)))),
      // Another document altogether, then the one before again.
      () => schema.nodes.doc.create(null, [p("other words"), p("here")]),
      () => doc0,
      // One block, then that block twice (kept at the start, and at the end too).
      () => schema.nodes.doc.create(null, [p("solo")]),
      (d) => d.copy(d.content.append(Fragment.from(d.child(0)))),
    ];
    const doc0 = doc;
    for (const edit of edits) {
      doc = edit(doc);
      expect(countDocument(doc)).toEqual(whole(doc));
    }
  });
});
