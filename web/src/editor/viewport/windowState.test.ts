import { describe, expect, it } from "vitest";
import { Schema } from "prosemirror-model";
import { EditorState, TextSelection } from "prosemirror-state";
import { BlockHeights } from "./heights";
import { applyWindow, initialWindow, isDrawn, type WindowState } from "./windowState";

const schema = new Schema({
  nodes: {
    doc: { content: "block+" },
    paragraph: { group: "block", content: "text*", toDOM: () => ["p", 0] },
    text: {},
  },
});

const doc = (count: number) =>
  schema.node(
    "doc",
    null,
    Array.from({ length: count }, (_, i) => schema.node("paragraph", null, [schema.text(`block ${i}`)])),
  );

const heights = new BlockHeights();

/** The indices of the drawn top-level blocks. */
function drawn(state: EditorState, window: WindowState): number[] {
  const out: number[] = [];
  state.doc.forEach((node, offset, index) => {
    const decos = window.decorations.find(offset, offset + node.nodeSize).filter((d) => d.from === offset);
    if (isDrawn(decos)) out.push(index);
  });
  return out;
}

function step(
  state: EditorState,
  window: WindowState,
  make: (s: EditorState) => ReturnType<EditorState["tr"]["insertText"]>,
) {
  const tr = make(state);
  const next = state.apply(tr);
  return { state: next, window: applyWindow(tr, window, next, heights) };
}

const startOf = (state: EditorState, index: number) => {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += state.doc.child(i).nodeSize;
  return pos;
};

describe("the drawn window of a long document", () => {
  it("draws nothing apart in a short document", () => {
    const state = EditorState.create({ doc: doc(20) });
    const window = initialWindow(state, heights);
    expect(window.active).toBe(false);
    expect(window.decorations.find()).toEqual([]);
  });

  it("draws the first blocks, the last block and the selection's block", () => {
    let state = EditorState.create({ doc: doc(400) });
    state = state.apply(state.tr.setSelection(TextSelection.create(state.doc, startOf(state, 250) + 2)));
    const window = initialWindow(state, heights);
    expect(window.active).toBe(true);
    const shown = drawn(state, window);
    expect(shown.slice(0, 3)).toEqual([0, 1, 2]);
    expect(shown).toContain(250);
    expect(shown).toContain(399);
    expect(shown).not.toContain(200);
    expect(shown.length).toBeLessThan(80);
  });

  it("follows the caret into an undrawn block and keeps its drawn blocks through typing", () => {
    let state = EditorState.create({ doc: doc(400) });
    let window = initialWindow(state, heights);
    ({ state, window } = step(state, window, (s) =>
      s.tr.setSelection(TextSelection.create(s.doc, startOf(s, 300) + 3)),
    ));
    expect(drawn(state, window)).toContain(300);
    const before = window.decorations;
    ({ state, window } = step(state, window, (s) => s.tr.insertText("typed")));
    expect(drawn(state, window)).toContain(300);
    expect(state.doc.child(300).textContent).toMatch(/typed/);
    expect(window.decorations.find().length).toBe(before.find().length);
  });

  it("draws blocks a change brings into the window", () => {
    let state = EditorState.create({ doc: doc(400) });
    let window = initialWindow(state, heights);
    const at = startOf(state, 10);
    ({ state, window } = step(state, window, (s) =>
      s.tr.insert(at, [
        schema.node("paragraph", null, [schema.text("new a")]),
        schema.node("paragraph", null, [schema.text("new b")]),
      ]),
    ));
    expect(drawn(state, window)).toEqual(expect.arrayContaining([10, 11, 12]));
  });

  it("stops windowing once the document is short again", () => {
    let state = EditorState.create({ doc: doc(400) });
    let window = initialWindow(state, heights);
    ({ state, window } = step(state, window, (s) => s.tr.delete(startOf(s, 50), s.doc.content.size)));
    expect(window.active).toBe(false);
  });
});

describe("block heights", () => {
  const kinds = new Schema({
    nodes: {
      doc: { content: "block+" },
      paragraph: { group: "block", content: "text*" },
      heading: { group: "block", content: "text*", attrs: { level: { default: 1 } } },
      code_block: { group: "block", content: "text*", code: true },
      text: {},
    },
  });
  const code = (lines: number) => kinds.node("code_block", null, [kinds.text(Array(lines).fill("x").join("\n"))]);
  const heading = (level: number) => kinds.node("heading", { level }, [kinds.text("Title")]);

  it("an undrawn block's estimate follows how the measured blocks of its kind compared with theirs", () => {
    const heights = new BlockHeights();
    const fresh = new BlockHeights();
    const before = { code: fresh.heightOf(code(9)), h1: fresh.heightOf(heading(1)), h2: fresh.heightOf(heading(2)) };
    // Code blocks take twice what their lines say (header, padding); level-one headings 3 times.
    heights.remember(code(3), 2 * fresh.heightOf(code(3)));
    heights.remember(code(5), 2 * fresh.heightOf(code(5)));
    heights.remember(heading(1), 3 * before.h1);
    expect(heights.heightOf(code(9))).toBeCloseTo(2 * before.code);
    expect(heights.heightOf(heading(1))).toBe(3 * before.h1);
    expect(heights.heightOf(heading(2))).toBe(before.h2);
  });
});
