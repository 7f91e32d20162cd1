// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import type { Node } from "prosemirror-model";
import { EditorState } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { PLACEHOLDER_ATTR, ROOM_ATTR, windowedNodeViews } from "./blockViews";
import { blocks, schema } from "./testDocs";
import { BlockHeights, blockWindowPlugin } from "./windowPlugin";
import { windowKey } from "./windowState";

let view: EditorView | null = null;
afterEach(() => {
  view?.destroy();
  view = null;
  document.body.replaceChildren();
});

function show(doc: Node, plugin = blockWindowPlugin(new BlockHeights())): EditorView {
  const state = EditorState.create({ doc, plugins: [plugin] });
  view = new EditorView(document.body.appendChild(document.createElement("div")), {
    state,
    nodeViews: windowedNodeViews({}, ["paragraph"]),
  });
  return view;
}

const startOf = (doc: Node, index: number) => {
  let pos = 0;
  for (let i = 0; i < index; i++) pos += doc.child(i).nodeSize;
  return pos;
};

/** The blocks whose element holds a run's room, with that room. */
function holders(v: EditorView): { index: number; height: number }[] {
  return [...v.dom.children].flatMap((dom, index) =>
    dom.hasAttribute(ROOM_ATTR) ? [{ index, height: parseFloat((dom as HTMLElement).style.height) }] : [],
  );
}

/** The runs of hidden blocks the window holds, by the index of their first block. */
function runs(v: EditorView): { index: number; height: number }[] {
  return windowKey
    .getState(v.state)!
    .runs.map((run) => ({ index: v.state.doc.resolve(run.pos).index(0), height: run.height }));
}

describe("the room of the hidden blocks", () => {
  it("is held by the first block of each run, and moves with the window, not with typing", () => {
    const v = show(schema.node("doc", null, blocks(400)));
    expect(runs(v)).toHaveLength(1);
    expect(runs(v)[0].height).toBeGreaterThan(0);
    expect(holders(v)).toEqual(runs(v));
    const first = runs(v)[0].index;
    expect(v.dom.children[first].hasAttribute(PLACEHOLDER_ATTR)).toBe(true);

    const { doc } = v.state;
    v.dispatch(v.state.tr.setMeta(windowKey, { from: startOf(doc, 200), to: startOf(doc, 230) }));
    expect(runs(v).map((run) => run.index)).toEqual([1, 230]);
    expect(holders(v)).toEqual(runs(v));
    expect(v.dom.children[first].hasAttribute(ROOM_ATTR)).toBe(false);
    expect(v.dom.children[first].getAttribute("style") ?? "").not.toMatch(/height/);

    const moved = holders(v);
    v.dispatch(v.state.tr.insertText("typed", startOf(v.state.doc, 210) + 1));
    expect(holders(v)).toEqual(moved);
    expect(runs(v)).toEqual(moved);
  });

  it("goes to the run's first placeholder when its first block is still drawn from before the document was windowed", () => {
    // A short start of the document is shown first (too short to window),
    // then the whole document holding the same block nodes.
    const all = blocks(400);
    const plugin = blockWindowPlugin(new BlockHeights());
    const v = show(schema.node("doc", null, all.slice(0, 65)), plugin);
    expect(v.dom.querySelector(`[${PLACEHOLDER_ATTR}]`)).toBeNull();
    v.updateState(EditorState.create({ doc: schema.node("doc", null, all), plugins: [plugin] }));
    const [run] = runs(v);
    const firstHidden = [...v.dom.children].findIndex((dom) => dom.hasAttribute(PLACEHOLDER_ATTR));
    expect(firstHidden).toBeGreaterThan(run.index);
    expect(holders(v)).toEqual([{ index: firstHidden, height: run.height }]);
  });
});
