// Which top-level blocks of a long document are drawn: those in a window
// around the view (kept as a range of positions, mapped through every
// change), the blocks holding the selection's ends, and the first and last
// block (so the engine's own moves to the document's start and end land in
// text). Those carry a "drawn" decoration; every other top-level block is
// hidden, and each run of hidden blocks is stood in for by one spacer of
// their remembered heights: the engine then has a handful of boxes to lay
// out whatever the document's length. Only the drawn blocks are decorated
// because the view library looks through a node's decorations once for
// each of its children: thousands at the top level would cost a quadratic
// walk on every update.
import type { Node } from "prosemirror-model";
import { PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import type { BlockHeights } from "./heights";

/** A document is windowed from this many top-level blocks, and stays so down to the lower figure. */
export const WINDOW_FROM_BLOCKS = 150;
export const WINDOW_UNTIL_BLOCKS = 100;
/** The blocks drawn when a document is first shown, before the view has been measured. */
const FIRST_WINDOW_BLOCKS = 60;

const DRAWN_SPEC = Object.freeze({ blockDrawn: true });

export interface WindowState {
  /** Which state the window was first made for (a document shown anew gets a new one). */
  born: number;
  active: boolean;
  /** The drawn range, from the start of its first block to the end of its last. */
  from: number;
  to: number;
  decorations: DecorationSet;
}

export interface WindowMeta {
  from: number;
  to: number;
}

export const windowKey = new PluginKey<WindowState>("blockWindow");

export function isDrawn(outer: readonly Decoration[]): boolean {
  for (const deco of outer) if (deco.spec === DRAWN_SPEC) return true;
  return false;
}

/** The window of drawn blocks of a long document; null when every block is drawn. */
export function drawnRange(state: EditorState): { from: number; to: number } | null {
  const window = windowKey.getState(state);
  return window?.active ? { from: window.from, to: window.to } : null;
}

export function windowActive(state: EditorState): boolean {
  return windowKey.getState(state)?.active ?? false;
}

/** The start of the top-level block at a position, and its end. */
export function blockAround(doc: Node, pos: number): { from: number; to: number } {
  const clamped = Math.max(0, Math.min(pos, doc.content.size));
  const index = doc.resolve(clamped).index(0);
  if (index >= doc.childCount) return { from: doc.content.size, to: doc.content.size };
  let from = 0;
  for (let i = 0; i < index; i++) from += doc.child(i).nodeSize;
  return { from, to: from + doc.child(index).nodeSize };
}

export const SPACER_CLASS = "block-spacer";

function spacer(height: number): HTMLElement {
  const dom = document.createElement("div");
  dom.className = SPACER_CLASS;
  dom.contentEditable = "false";
  dom.style.height = `${height}px`;
  return dom;
}

function placeholders(
  doc: Node,
  from: number,
  to: number,
  keep: readonly number[],
  heights: BlockHeights,
): DecorationSet {
  const decorations: Decoration[] = [];
  const last = doc.childCount - 1;
  let runStart = -1;
  let runHeight = 0;
  const endRun = () => {
    if (runStart < 0) return;
    const height = Math.round(runHeight);
    decorations.push(Decoration.widget(runStart, () => spacer(height), { side: -1, key: `spacer:${height}` }));
    runStart = -1;
    runHeight = 0;
  };
  doc.forEach((node, offset, index) => {
    const end = offset + node.nodeSize;
    let drawn = index === 0 || index === last || (end > from && offset < to);
    for (const pos of keep) if (pos >= offset && pos <= end) drawn = true;
    if (drawn) {
      endRun();
      decorations.push(Decoration.node(offset, end, {}, DRAWN_SPEC));
      return;
    }
    if (runStart < 0) runStart = offset;
    runHeight += heights.heightOf(node);
  });
  endRun();
  return DecorationSet.create(doc, decorations);
}

function selectionEnds(state: { selection: { from: number; to: number } }): number[] {
  return [state.selection.from, state.selection.to];
}

function firstWindow(doc: Node): { from: number; to: number } {
  let to = 0;
  for (let i = 0; i < Math.min(doc.childCount, FIRST_WINDOW_BLOCKS); i++) to += doc.child(i).nodeSize;
  return { from: 0, to };
}

let births = 0;

function build(
  born: number,
  doc: Node,
  range: { from: number; to: number },
  ends: number[],
  wasActive: boolean,
  heights: BlockHeights,
): WindowState {
  const active = doc.childCount >= (wasActive ? WINDOW_UNTIL_BLOCKS : WINDOW_FROM_BLOCKS);
  if (!active) return { born, active, from: 0, to: doc.content.size, decorations: DecorationSet.empty };
  return { born, active, ...range, decorations: placeholders(doc, range.from, range.to, ends, heights) };
}

export function initialWindow(state: EditorState, heights: BlockHeights): WindowState {
  return build(++births, state.doc, firstWindow(state.doc), selectionEnds(state), false, heights);
}

/** True when an end of the selection lies in a top-level block that is hidden. */
function selectionHidden(doc: Node, decorations: DecorationSet, ends: number[]): boolean {
  for (const pos of ends) {
    const $pos = doc.resolve(pos);
    const index = $pos.index(0);
    if (index >= doc.childCount) continue;
    // Inside a block its start is on the resolved path; only a position
    // between blocks needs the blocks before it counted.
    const start = $pos.depth > 0 ? $pos.before(1) : $pos.posAtIndex(index, 0);
    const found = decorations.find(start, start + doc.child(index).nodeSize, (spec) => spec === DRAWN_SPEC);
    if (!found.some((deco) => deco.from === start)) return true;
  }
  return false;
}

export function applyWindow(
  tr: Transaction,
  value: WindowState,
  state: EditorState,
  heights: BlockHeights,
): WindowState {
  const meta = tr.getMeta(windowKey) as WindowMeta | undefined;
  if (meta) return build(value.born, state.doc, meta, selectionEnds(state), value.active, heights);
  if (!tr.docChanged && !tr.selectionSet) return value;
  const from = tr.mapping.map(value.from, -1);
  const to = tr.mapping.map(value.to, 1);
  const ends = selectionEnds(state);
  const rebuild = () => build(value.born, state.doc, { from, to }, ends, value.active, heights);
  if (!tr.docChanged) return value.active && selectionHidden(state.doc, value.decorations, ends) ? rebuild() : value;
  // A change that keeps the top level as it was (typing in a block) keeps
  // the drawn blocks: their decorations are mapped. One that adds, removes
  // or replaces top-level blocks (a paste, a split, a changed block type)
  // may bring a block into the window undecorated: the window is drawn anew.
  if (!value.active || tr.before.childCount !== state.doc.childCount) return rebuild();
  const decorations = value.decorations.map(tr.mapping, state.doc);
  if (drawnCount(decorations) !== drawnCount(value.decorations) || selectionHidden(state.doc, decorations, ends))
    return rebuild();
  return { born: value.born, active: true, from, to, decorations };
}

function drawnCount(decorations: DecorationSet): number {
  return decorations.find(undefined, undefined, (spec) => spec === DRAWN_SPEC).length;
}
