import { describe, expect, it } from "vitest";
import { Schema, type Node } from "prosemirror-model";
import { Decoration, DecorationSet } from "prosemirror-view";
import { decorationSetOf, topLevelSet } from "./decorationSets";

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "inline*" },
    quote: { group: "block", content: "block+" },
    rule: { group: "block" },
    text: { group: "inline" },
  },
});
const p = (text: string) => schema.node("paragraph", null, text ? [schema.text(text)] : []);
// 0: <p>alpha</p> (0-7), 1: <quote><p>beta</p><p>gamma</p></quote> (7-22), 2: <rule> (22-23), 3: <p>delta</p> (23-30), 4: <p></p> (30-32)
const doc: Node = schema.node("doc", null, [
  p("alpha"),
  schema.node("quote", null, [p("beta"), p("gamma")]),
  schema.node("rule"),
  p("delta"),
  p(""),
]);
const inline = (from: number, to: number, name = "x") => Decoration.inline(from, to, { class: name });
const widget = (pos: number) => Decoration.widget(pos, () => document.createElement("span"), { key: `w${pos}` });

/** A set's structure as the view reads it: each level's decorations and its children's. */
const shape = (set: DecorationSet) => JSON.stringify(set);

describe("a decoration set made block by block", () => {
  it.each<[string, Decoration[]]>([
    ["none", []],
    [
      "inline ones in top-level and nested blocks, given out of order",
      [inline(25, 28), inline(1, 3), inline(15, 20), inline(9, 12, "y"), inline(2, 5)],
    ],
    ["overlapping ones in one block", [inline(1, 6, "a"), inline(2, 4, "b"), inline(2, 4, "c")]],
    ["a node decoration on a nested block", [Decoration.node(8, 14, { class: "n" }), inline(25, 27)]],
    ["a widget inside a block", [widget(3), inline(26, 28)]],
    ["a node decoration on a top-level block", [Decoration.node(0, 7, { class: "n" }), inline(25, 27)]],
    ["a widget between top-level blocks and one at the end", [widget(7), widget(32), inline(1, 2)]],
    ["one across two blocks", [inline(3, 10)]],
    ["one on a leaf block", [Decoration.node(22, 23, { class: "r" })]],
  ])("%s: is the set DecorationSet.create makes", (_label, decorations) => {
    const made = decorationSetOf(doc, decorations);
    expect(shape(made)).toEqual(shape(DecorationSet.create(doc, [...decorations])));
    expect(made.find().map((d) => [d.from, d.to])).toEqual(
      DecorationSet.create(doc, [...decorations])
        .find()
        .map((d) => [d.from, d.to]),
    );
  });
});

describe("a set of node decorations on top-level blocks", () => {
  it("is the set DecorationSet.create makes", () => {
    const decorations = () => [
      Decoration.node(23, 30, { class: "a" }),
      Decoration.node(0, 7, {}),
      Decoration.node(22, 23, {}),
    ];
    expect(shape(topLevelSet(decorations()))).toEqual(shape(DecorationSet.create(doc, decorations())));
    expect(topLevelSet([])).toBe(DecorationSet.empty);
    // What each block is handed of it: nothing, as from the library's own set.
    const [made, created] = [topLevelSet(decorations()), DecorationSet.create(doc, decorations())];
    doc.forEach((child, offset) =>
      expect(shape(made.forChild(offset, child) as DecorationSet)).toEqual(
        shape(created.forChild(offset, child) as DecorationSet),
      ),
    );
  });
});
