import { describe, expect, it } from "vitest";
import { Schema } from "prosemirror-model";
import { EditorState, type Transaction } from "prosemirror-state";
import { changedInsideTopBlocks } from "./docChanges";

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "text*", toDOM: () => ["p", 0] },
    heading: { group: "block", content: "text*", toDOM: () => ["h1", 0] },
    quote: { group: "block", content: "block+", toDOM: () => ["blockquote", 0] },
    text: {},
  },
  marks: { em: { toDOM: () => ["em", 0] } },
});
const p = (text: string) => schema.node("paragraph", null, text ? [schema.text(text)] : []);
// <p>one</p> at 0–5, <p>two</p> at 5–10, <quote><p>three</p></quote> at 10–19.
const state = EditorState.create({
  doc: schema.node("doc", null, [p("one"), p("two"), schema.node("quote", null, [p("three")])]),
});

describe("changes inside top-level blocks", () => {
  const cases: [string, (tr: Transaction) => Transaction, boolean][] = [
    ["typing in a paragraph", (tr) => tr.insertText("x", 2), true],
    ["typing in a nested paragraph", (tr) => tr.insertText("x", 13), true],
    ["deleting text within one block", (tr) => tr.delete(1, 3), true],
    ["a mark across blocks", (tr) => tr.addMark(1, 8, schema.marks.em.create()), true],
    ["a block inserted between blocks", (tr) => tr.insert(5, p("new")), false],
    ["two blocks joined", (tr) => tr.delete(3, 7), false],
    ["a block's type changed", (tr) => tr.setBlockType(6, 6, schema.nodes.heading), false],
    ["a change inside after one between", (tr) => tr.insertText("x", 2).insert(0, p("top")), false],
  ];
  it.each(cases)("%s", (_name, make, inside) => {
    expect(changedInsideTopBlocks([make(state.tr)])).toBe(inside);
  });
});
