// Which top-level blocks of a long document are drawn: those in a window
// around the view (kept as a range of positions, mapped through every
// change), the blocks holding the selection's ends, and the first and last
// block (so the engine's own moves to the document's start and end land in
// text). Those carry a "drawn" decoration; every other top-level block is
// hidden, and the first block of each run of hidden ones holds the room of
// the whole run (the sum of their remembered heights): the engine then has a
// handful of boxes to lay out whatever the document's length. Only the drawn
// blocks are decorated because the view library looks through a node's
// decorations once for each of its children: thousands at the top level
// would cost a quadratic walk on every update. Even the drawn blocks' few
// dozen cost the walk over a long document's top level several milliseconds
// a key, so the view is given them only when it shows a window drawn anew;
// while the edits stay inside blocks it is given no decoration at all (its
// walk then reuses each unchanged block without comparing decorations), and
// each block stays drawn or hidden, and each run's room where it was, as it
// was (a block view made meanwhile asks the window).
import type { Node } from "prosemirror-model";
import { PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import {
  AddMarkStep,
  AddNodeMarkStep,
  AttrStep,
  DocAttrStep,
  RemoveMarkStep,
  RemoveNodeMarkStep,
  ReplaceAroundStep,
  ReplaceStep,
  type Step,
} from "prosemirror-transform";
import { Decoration, DecorationSet, type EditorView } from "prosemirror-view";
import { topLevelForView, topLevelSet } from "../decorationSets";
import type { BlockHeights } from "./heights";

/** A document is windowed from this many top-level blocks, and stays so down to the lower figure. */
export const WINDOW_FROM_BLOCKS = 150;
export const WINDOW_UNTIL_BLOCKS = 100;
/** The blocks drawn when a document is first shown, before the view has been measured. */
const FIRST_WINDOW_BLOCKS = 60;

const DRAWN_SPEC = Object.freeze({ blockDrawn: true });
const HIDDEN_SPEC = Object.freeze({ blockHidden: true });

export interface WindowState {
  /** Which state the window was first made for (a document shown anew gets a new one). */
  born: number;
  active: boolean;
  /** The drawn range, from the start of its first block to the end of its last. */
  from: number;
  to: number;
  /** A "drawn" decoration on each drawn block. */
  decorations: DecorationSet;
  /** Each run of hidden blocks and the room it takes, in document order. */
  runs: readonly Run[];
  /** The heights' version the runs' rooms were summed under (see `BlockHeights.version`). */
  heightsAt: number;
  /**
   * The blocks the view may still show drawn (those drawn by the last
   * drawing it showed, or by any since), mapped to this state's document.
   */
  before: DecorationSet;
  /**
   * What the view is given when it shows this drawing first: `decorations`,
   * and a "hidden" decoration on each block of `before` drawn no longer, so
   * that the view looks at it again although it had no decoration either.
   */
  marked: DecorationSet;
  /** Which drawing of the window this is: each drawing anew has its own. */
  build: number;
}

export interface Run {
  /** Where its first block starts, and where its last ends. */
  pos: number;
  end: number;
  /** Its room, rounded to whole pixels, and as summed. */
  height: number;
  exact: number;
  /** How many blocks it holds. */
  count: number;
  /** A block of it was changed since its room was summed: the room is no longer known to hold. */
  stale?: boolean;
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

/** The drawing of the window each view last showed. */
const shownBuilds = new WeakMap<EditorView, number>();

/** Notes that the view has shown its state's window. */
export function windowShown(view: EditorView): void {
  const window = windowKey.getState(view.state);
  if (window) shownBuilds.set(view, window.build);
}

/** The drawing of the window the view last showed. */
export function shownBuild(view: EditorView): number | undefined {
  return shownBuilds.get(view);
}

/**
 * Whether the view is being given the "drawn" decorations: when its state's
 * window was drawn anew since it last showed one. A block is then drawn
 * exactly when it has its decoration; else every block stays as it was.
 */
export function drawnMarked(view: EditorView): boolean {
  const window = windowKey.getState(view.state);
  return !window || shownBuilds.get(view) !== window.build;
}

/** What the view is given of the window's decorations (see `drawnMarked`). */
export function shownDecorations(state: EditorState, view: EditorView | null): DecorationSet | undefined {
  const window = windowKey.getState(state);
  if (!window) return undefined;
  return view && shownBuilds.get(view) === window.build ? DecorationSet.empty : topLevelForView(window.marked);
}

/** The room held by the hidden block starting at `pos` for its run; null when it starts no run. */
export function roomAt(state: EditorState, pos: number): number | null {
  const runs = windowKey.getState(state)?.runs;
  if (!runs?.length) return null;
  let lo = 0;
  let hi = runs.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (runs[mid].pos < pos) lo = mid + 1;
    else hi = mid;
  }
  return runs[lo].pos === pos ? runs[lo].height : null;
}

/** Whether a top-level block view made at `pos` with the view's decorations `outer` is drawn. */
export function blockDrawn(view: EditorView, pos: number, outer: readonly Decoration[]): boolean {
  const window = windowKey.getState(view.state);
  if (!window?.active) return true;
  if (drawnMarked(view)) return isDrawn(outer);
  const node = view.state.doc.nodeAt(pos);
  if (!node) return false;
  return window.decorations.find(pos, pos + node.nodeSize, (spec) => spec === DRAWN_SPEC).some((d) => d.from === pos);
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

/**
 * The runs of hidden blocks and the drawn blocks' decorations. `reuse` holds
 * runs of the window before (by where they start now) whose blocks no change
 * touched and whose rooms still hold: a block that starts one, if every
 * block of the run is still hidden, is passed over with its whole run, so a
 * drawing anew walks only the drawn blocks and the blocks a change made or
 * brought out of the window, not the whole document.
 */
function placeholders(
  doc: Node,
  from: number,
  to: number,
  keep: readonly number[],
  heights: BlockHeights,
  before: DecorationSet,
  reuse: ReadonlyMap<number, Run> | null,
): { decorations: DecorationSet; runs: Run[]; marked: DecorationSet } {
  const decorations: Decoration[] = [];
  const runs: Run[] = [];
  const hidden: Decoration[] = [];
  const wasDrawn = new Map(before.find().map((deco) => [deco.from, deco.to]));
  const last = doc.childCount - 1;
  const size = doc.content.size;
  let run: { pos: number; end: number; exact: number; count: number } | null = null;
  const endRun = () => {
    if (!run) return;
    runs.push({ ...run, height: Math.round(run.exact) });
    run = null;
  };
  // Whether every block of a run of the window before is hidden now, and none may still be drawn in the view.
  const stillHidden = (known: Run) => {
    if (known.pos <= 0 || known.end >= size || (known.end > from && known.pos < to)) return false;
    for (const pos of keep) if (pos >= known.pos && pos <= known.end) return false;
    for (const start of wasDrawn.keys()) if (start >= known.pos && start < known.end) return false;
    return true;
  };
  for (let index = 0, offset = 0; index <= last;) {
    const known = reuse?.get(offset);
    if (known && stillHidden(known)) {
      run ??= { pos: offset, end: offset, exact: 0, count: 0 };
      run.end = known.end;
      run.exact += known.exact;
      run.count += known.count;
      index += known.count;
      offset = known.end;
      continue;
    }
    const node = doc.child(index);
    const end = offset + node.nodeSize;
    let drawn = index === 0 || index === last || (end > from && offset < to);
    for (const pos of keep) if (pos >= offset && pos <= end) drawn = true;
    if (drawn) {
      endRun();
      decorations.push(Decoration.node(offset, end, {}, DRAWN_SPEC));
    } else {
      if (wasDrawn.get(offset) === end) hidden.push(Decoration.node(offset, end, {}, HIDDEN_SPEC));
      run ??= { pos: offset, end: offset, exact: 0, count: 0 };
      run.end = end;
      run.exact += heights.heightOf(node);
      run.count++;
    }
    index++;
    offset = end;
  }
  endRun();
  const all = topLevelSet([...decorations]);
  return { decorations: all, runs, marked: hidden.length ? topLevelSet([...decorations, ...hidden]) : all };
}

/** The "drawn" decorations of a set. */
function drawnOnly(set: DecorationSet): DecorationSet {
  return topLevelSet(set.find(undefined, undefined, (spec) => spec === DRAWN_SPEC));
}

/** Whether a step may have changed anything between `from` and `to` (an insertion at either end does not). */
function stepTouches(step: Step, from: number, to: number): boolean {
  let range: [number, number];
  if (
    step instanceof ReplaceStep ||
    step instanceof ReplaceAroundStep ||
    step instanceof AddMarkStep ||
    step instanceof RemoveMarkStep
  )
    range = [step.from, step.to];
  else if (step instanceof AttrStep || step instanceof AddNodeMarkStep || step instanceof RemoveNodeMarkStep)
    range = [step.pos, step.pos + 1];
  else if (step instanceof DocAttrStep) return false;
  else return true;
  return range[0] < to && range[1] > from;
}

/** A run where it stands after a transaction that changed none of its blocks; null when one may have changed. */
function untouched(run: Run, tr: Transaction): Run | null {
  if (run.stale) return null;
  let [from, to] = [run.pos, run.end];
  for (let i = 0; i < tr.steps.length; i++) {
    if (stepTouches(tr.steps[i], from, to)) return null;
    const map = tr.mapping.maps[i];
    [from, to] = [map.map(from, 1), map.map(to, -1)];
  }
  if (to - from !== run.end - run.pos) return null;
  return from === run.pos ? run : { ...run, pos: from, end: to };
}

/** The runs of a window that may be passed over whole by its next drawing, by where they start after `tr`. */
function reusableRuns(value: WindowState, tr: Transaction, heights: BlockHeights): Map<number, Run> | null {
  if (!value.active || value.heightsAt !== heights.version) return null;
  const out = new Map<number, Run>();
  for (const run of value.runs) {
    const mapped = untouched(run, tr);
    if (mapped) out.set(mapped.pos, mapped);
  }
  return out;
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
let builds = 0;

function build(
  born: number,
  doc: Node,
  range: { from: number; to: number },
  ends: number[],
  wasActive: boolean,
  heights: BlockHeights,
  before: DecorationSet = DecorationSet.empty,
  reuse: ReadonlyMap<number, Run> | null = null,
): WindowState {
  const active = doc.childCount >= (wasActive ? WINDOW_UNTIL_BLOCKS : WINDOW_FROM_BLOCKS);
  const empty = DecorationSet.empty;
  if (!active)
    return {
      born,
      active,
      from: 0,
      to: doc.content.size,
      decorations: empty,
      runs: [],
      heightsAt: heights.version,
      before: empty,
      marked: empty,
      build: ++builds,
    };
  const made = placeholders(doc, range.from, range.to, ends, heights, before, reuse);
  return { born, active, ...range, ...made, heightsAt: heights.version, before, build: ++builds };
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

/**
 * The window after a transaction; `shown` tells whether the view has shown
 * a drawing (by default it may not have, which draws a block that may still
 * be drawn in the view as hidden once more than needed).
 */
export function applyWindow(
  tr: Transaction,
  value: WindowState,
  state: EditorState,
  heights: BlockHeights,
  shown: (build: number) => boolean = () => false,
): WindowState {
  const meta = tr.getMeta(windowKey) as WindowMeta | undefined;
  // What the view may show drawn: what the last drawing shown drew, or, if
  // this one was not shown, that and what it was drawn over.
  const drawnBefore = () => {
    const drawn = drawnOnly(value.decorations.map(tr.mapping, state.doc));
    return shown(value.build)
      ? drawn
      : topLevelSet([...drawn.find(), ...value.before.map(tr.mapping, state.doc).find()]);
  };
  if (meta)
    return build(
      value.born,
      state.doc,
      meta,
      selectionEnds(state),
      value.active,
      heights,
      drawnBefore(),
      reusableRuns(value, tr, heights),
    );
  if (!tr.docChanged && !tr.selectionSet) return value;
  const from = tr.mapping.map(value.from, -1);
  const to = tr.mapping.map(value.to, 1);
  const ends = selectionEnds(state);
  const rebuild = () =>
    build(
      value.born,
      state.doc,
      { from, to },
      ends,
      value.active,
      heights,
      drawnBefore(),
      reusableRuns(value, tr, heights),
    );
  if (!tr.docChanged) return value.active && selectionHidden(state.doc, value.decorations, ends) ? rebuild() : value;
  // A change inside top-level blocks (typing in a block) keeps the drawn
  // blocks: their decorations are mapped. One that adds, removes, moves or
  // replaces top-level blocks (a paste, a split, a changed block type) may
  // bring a block into the window undecorated: the window is drawn anew.
  if (!value.active || tr.before.childCount !== state.doc.childCount || !insideBlocks(tr)) return rebuild();
  const decorations = value.decorations.map(tr.mapping, state.doc);
  if (drawnCount(decorations) !== drawnCount(value.decorations) || selectionHidden(state.doc, decorations, ends))
    return rebuild();
  // Each run stays where it was, its room as it was; one whose blocks the
  // change touched is not passed over by the next drawing anew.
  const runs = value.runs.map(
    (run) =>
      untouched(run, tr) ?? {
        ...run,
        pos: tr.mapping.map(run.pos),
        end: tr.mapping.map(run.end, -1),
        stale: true,
      },
  );
  // Once the view has shown this drawing, what it was drawn over is no longer needed.
  if (shown(value.build))
    return { ...value, from, to, decorations, runs, before: DecorationSet.empty, marked: decorations };
  const [before, marked] = [value.before.map(tr.mapping, state.doc), value.marked.map(tr.mapping, state.doc)];
  return { ...value, from, to, decorations, runs, before, marked };
}

/** Whether every range the transaction replaced lies inside one top-level block. */
function insideBlocks(tr: Transaction): boolean {
  return tr.mapping.maps.every((map, i) => {
    const doc = tr.docs[i] ?? tr.before;
    let inside = true;
    map.forEach((oldStart, oldEnd) => {
      if (!inside) return;
      const [$start, $end] = [doc.resolve(oldStart), doc.resolve(oldEnd)];
      inside = $start.depth > 0 && $end.depth > 0 && $start.index(0) === $end.index(0);
    });
    return inside;
  });
}

function drawnCount(decorations: DecorationSet): number {
  return decorations.find(undefined, undefined, (spec) => spec === DRAWN_SPEC).length;
}
