import { describe, expect, it } from "vitest";
import { Schema } from "prosemirror-model";
import { countDocument, countWords } from "./textCounts";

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
    text: { group: "inline" },
    hard_break: { group: "inline", inline: true },
  },
});
const p = (...parts: Array<string | "<br>">) =>
  schema.nodes.paragraph.create(null, parts.map((x) => (x === "<br>" ? schema.nodes.hard_break.create() : schema.text(x))));

describe("countDocument", () => {
  it("words do not run across blocks or line breaks; characters are the texts without anything between", () => {
    expect(countDocument(schema.nodes.doc.create(null, [p("ab"), p("cd")]))).toEqual({ wordCount: 2, chineseCharCount: 0, charCount: 4 });
    expect(countDocument(schema.nodes.doc.create(null, [p("ab", "<br>", "cd")]))).toEqual({ wordCount: 2, chineseCharCount: 0, charCount: 4 });
  });

  it("an empty document counts nothing", () => {
    expect(countDocument(schema.nodes.doc.create(null, [p()]))).toEqual({ wordCount: 0, chineseCharCount: 0, charCount: 0 });
  });
});
