import { describe, expect, it } from "vitest";
import { Schema } from "prosemirror-model";
import { EditorState, TextSelection } from "prosemirror-state";
import { BlockHeights } from "./heights";
import { doc, schema } from "./testDocs";
import { applyWindow, initialWindow, isDrawn, windowKey, type WindowState } from "./windowState";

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

  it.each([
    ["shown", true],
    ["not shown", false],
  ])(
    "after typing, a drawing anew marks the blocks the view may still show drawn as hidden (the drawing between %s)",
    (_label, seen) => {
      // Drawn at the top, typed in, then drawn around block 200, then around block 300.
      const hiddenIn = (window: WindowState, state: EditorState) =>
        window.marked
          .find(undefined, undefined, (spec) => spec.blockHidden === true)
          .map((d) => state.doc.resolve(d.from).index(0));
      let state = EditorState.create({ doc: doc(400) });
      let window = initialWindow(state, heights);
      const top = drawn(state, window);
      const shown = new Set([window.build]);
      const apply = (make: (s: EditorState) => ReturnType<EditorState["tr"]["insertText"]>) => {
        const tr = make(state);
        state = state.apply(tr);
        window = applyWindow(tr, window, state, heights, (build) => shown.has(build));
      };
      apply((s) => s.tr.insertText("typed", 3));
      expect(window.marked.find().length).toBe(window.decorations.find().length);
      expect(hiddenIn(window, state)).toEqual([]);
      const around = (index: number) => ({ from: startOf(state, index), to: startOf(state, index + 20) });
      apply((s) => s.tr.setMeta(windowKey, around(200)));
      const middle = drawn(state, window);
      expect(hiddenIn(window, state)).toEqual(top.filter((i) => !middle.includes(i)));
      if (seen) shown.add(window.build);
      apply((s) => s.tr.insertText("more", 3));
      apply((s) => s.tr.setMeta(windowKey, around(300)));
      const now = drawn(state, window);
      const before = seen ? middle : [...new Set([...top, ...middle])].sort((a, b) => a - b);
      expect(hiddenIn(window, state)).toEqual(before.filter((i) => !now.includes(i)));
    },
  );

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
