import { describe, expect, it } from "vitest";
import { Schema } from "prosemirror-model";
import { EditorState, TextSelection, type Transaction } from "prosemirror-state";
import { BlockHeights } from "./heights";
import { blocks, doc, schema } from "./testDocs";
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

  it("a drawing anew passes over the runs no change touched and comes out as one made from scratch", () => {
    const heights = new BlockHeights();
    let state = EditorState.create({ doc: doc(400) });
    // Some measured rooms, with fractions, so that a run's room is not a sum of rounded ones.
    for (const i of [5, 150, 151, 260, 399]) heights.remember(state.doc.child(i), 31.4 + i / 7);
    let window = initialWindow(state, heights);
    const within = (index: number, offset: number) => startOf(state, index) + offset;
    const steps: [string, (s: EditorState) => Transaction][] = [
      ["blocks added at the end", (s) => s.tr.insert(s.doc.content.size, blocks(100))],
      ["text typed in a hidden block", (s) => s.tr.insertText(" more".repeat(60), within(300, 3))],
      ["the window moved", (s) => s.tr.setMeta(windowKey, { from: startOf(s, 200), to: startOf(s, 230) })],
      // A measured block: its new node has no measured room.
      ["a hidden block's text marked", (s) => s.tr.addMark(within(260, 1), within(260, 4), schema.marks.em.create())],
      ["blocks deleted before the window", (s) => s.tr.delete(startOf(s, 100), startOf(s, 110))],
      ["the caret put in a hidden block", (s) => s.tr.setSelection(TextSelection.create(s.doc, within(380, 2)))],
      ["a block split in a hidden run", (s) => s.tr.split(within(320, 3))],
      ["the window moved back", (s) => s.tr.setMeta(windowKey, { from: 0, to: startOf(s, 40) })],
    ];
    const shape = (w: WindowState) => ({
      runs: w.runs.map(({ pos, end, height, count }) => ({ pos, end, height, count })),
      decorations: w.decorations.find().map((d) => [d.from, d.to, d.spec]),
      marked: w.marked.find().map((d) => [d.from, d.to, d.spec]),
    });
    for (const [label, make] of steps) {
      const tr = make(state);
      const next = state.apply(tr);
      const shown = () => true;
      const kept = applyWindow(tr, window, next, heights, shown);
      // The same window told its rooms no longer hold: every run is summed anew.
      const fresh = applyWindow(tr, { ...window, heightsAt: -1 }, next, heights, shown);
      expect(shape(kept), label).toEqual(shape(fresh));
      [state, window] = [next, kept];
    }
  });

  it("adding blocks at the end of a long document looks at the added blocks, not at the whole document", () => {
    const heights = new BlockHeights();
    let state = EditorState.create({ doc: doc(5000) });
    const window = initialWindow(state, heights);
    let looked = 0;
    const heightOf = heights.heightOf.bind(heights);
    heights.heightOf = (node) => (looked++, heightOf(node));
    const tr = state.tr.insert(state.doc.content.size, blocks(1000));
    state = state.apply(tr);
    const next = applyWindow(tr, window, state, heights);
    expect(looked).toBeLessThan(1100);
    // One run from the window to the last block, which is drawn.
    expect(next.runs.map((run) => run.count)).toEqual([6000 - drawn(state, next).length]);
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
