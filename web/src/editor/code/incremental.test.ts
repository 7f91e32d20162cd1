import { beforeAll, describe, expect, it } from "vitest";
import { Schema, type Node } from "prosemirror-model";
import { EditorState, type Transaction } from "prosemirror-state";
import type { DecorationSet } from "prosemirror-view";
import { loadGrammars } from "./highlight";
import { buildDecorations, updateDecorations } from "./plugin";

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "text*" },
    blockquote: { group: "block", content: "block+" },
    code_block: { group: "block", content: "text*", code: true, attrs: { params: { default: "" } } },
    text: {},
  },
});
const p = (text = "") => schema.nodes.paragraph.create(null, text ? schema.text(text) : []);
const code = (params: string, text: string) => schema.nodes.code_block.create({ params }, schema.text(text));
const quote = (...blocks: Node[]) => schema.nodes.blockquote.create(null, blocks);

const start = () =>
  EditorState.create({
    doc: schema.nodes.doc.create(null, [
      p("intro text"),
      code("js", "const a = 1;\nlet b = 'x';"),
      p("between"),
      quote(p("quoted"), code("python", "def f():\n    return 2")),
      code("css", ".a { color: red; }"),
      p("end"),
    ]),
  });

/** The position of the first occurrence of a text in the document. */
function at(state: EditorState, text: string): number {
  let found = -1;
  state.doc.descendants((node, pos) => {
    if (found < 0 && node.isText && node.text!.includes(text)) found = pos + node.text!.indexOf(text);
  });
  if (found < 0) throw new Error(`no "${text}"`);
  return found;
}
const blockAt = (state: EditorState, text: string) => state.doc.resolve(at(state, text)).before();
const shown = (set: DecorationSet) =>
  set
    .find()
    .map((d) => `${d.from}-${d.to}:${(d as unknown as { type: { attrs: { class: string } } }).type.attrs.class}`)
    .sort();

describe("code colours after an edit", () => {
  beforeAll(async () => {
    expect(await loadGrammars()).not.toBeNull();
  });

  it.each<[string, (s: EditorState) => Transaction]>([
    ["typing inside a block", (s) => s.tr.insertText(" + 2", at(s, "1;"))],
    ["typing in a paragraph beside blocks", (s) => s.tr.insertText("more ", at(s, "between"))],
    ["typing in a nested block", (s) => s.tr.insertText("x = 3\n    ", at(s, "return"))],
    ["a block's language changed", (s) => s.tr.setNodeMarkup(blockAt(s, "color"), undefined, { params: "js" })],
    [
      "a block turned into a paragraph",
      (s) => s.tr.setBlockType(at(s, "const"), at(s, "const") + 1, schema.nodes.paragraph),
    ],
    [
      "a paragraph turned into a block",
      (s) => s.tr.setBlockType(at(s, "between"), at(s, "between"), schema.nodes.code_block, { params: "js" }),
    ],
    [
      "a block deleted",
      (s) => s.tr.delete(blockAt(s, "color"), blockAt(s, "color") + s.doc.nodeAt(blockAt(s, "color"))!.nodeSize),
    ],
    ["a range across blocks deleted", (s) => s.tr.delete(at(s, "b = "), at(s, "quoted"))],
    ["a block joined onto the paragraph before it", (s) => s.tr.join(blockAt(s, "const"))],
    ["a block inserted", (s) => s.tr.insert(blockAt(s, "end"), code("js", "var z = null;"))],
    ["everything replaced", (s) => s.tr.replaceWith(0, s.doc.content.size, [code("js", "if (a) {}"), p("x")])],
  ])("%s: the same as colouring the whole document", (_name, edit) => {
    const before = start();
    const tr = edit(before);
    const after = before.apply(tr);
    expect(shown(updateDecorations(tr, buildDecorations(before), after))).toEqual(shown(buildDecorations(after)));
  });

  it("a sequence of edits keeps matching the full colouring", () => {
    let state = start();
    let set = buildDecorations(state);
    const edits = ["const", "quoted", "def", "color", "end"].map(
      (text) => (s: EditorState) => s.tr.insertText("; x1 = 'q'", at(s, text)),
    );
    for (const edit of edits) {
      const tr = edit(state);
      state = state.apply(tr);
      set = updateDecorations(tr, set, state);
      expect(shown(set)).toEqual(shown(buildDecorations(state)));
    }
    expect(shown(set).length).toBeGreaterThan(0);
  });
});
