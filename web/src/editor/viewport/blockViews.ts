// Node views of top-level blocks in a windowed editor: a block far from the
// view and the caret is drawn as an empty hidden element of its own tag, so
// the engine lays out, paints and reads back (for the input method) only the
// blocks near the view; the first of each run of them is an empty box as
// tall as the whole run. A block drawn in full turns into a placeholder, and
// back, when the window is drawn anew.
import { DOMSerializer, type Node } from "prosemirror-model";
import type { Decoration, EditorView, NodeView, NodeViewConstructor } from "prosemirror-view";
import { blockDrawn, drawnMarked, isDrawn, roomAt, windowActive, type Run } from "./windowState";

export const PLACEHOLDER_ATTR = "data-block-placeholder";
/** On the placeholder that holds the room of its run of hidden blocks (its height is set on it). */
export const ROOM_ATTR = "data-block-room";

type Outer = readonly Decoration[];

/** The placeholders of each view that hold a run's room. */
const holding = new WeakMap<EditorView, Set<HTMLElement>>();

function holdRoom(view: EditorView, dom: HTMLElement, height: number | null): void {
  let held = holding.get(view);
  if (height === null) {
    if (!dom.hasAttribute(ROOM_ATTR)) return;
    dom.removeAttribute(ROOM_ATTR);
    dom.style.removeProperty("height");
    held?.delete(dom);
    return;
  }
  const px = `${height}px`;
  if (dom.style.height !== px) dom.style.height = px;
  if (!dom.hasAttribute(ROOM_ATTR)) dom.setAttribute(ROOM_ATTR, "");
  if (!held) holding.set(view, (held = new Set()));
  held.add(dom);
}

/** Where each placeholder's block starts. */
const placeholderPos = new WeakMap<Element, () => number | undefined>();

/**
 * The placeholder that holds a run's room: its first block's, or, when that
 * block is still drawn in full (drawn while the document was too short to
 * window, as a preview of a long one's start is, and never redrawn since),
 * the first placeholder after it in the run.
 */
function roomHolder(view: EditorView, run: Run): HTMLElement | null {
  const first = view.nodeDOM(run.pos);
  if (!(first instanceof HTMLElement)) return null;
  if (first.hasAttribute(PLACEHOLDER_ATTR)) return first;
  for (let dom = first.nextElementSibling; dom; dom = dom.nextElementSibling) {
    if (!(dom instanceof HTMLElement) || !dom.hasAttribute(PLACEHOLDER_ATTR)) continue;
    const pos = placeholderPos.get(dom)?.();
    return pos !== undefined && pos < run.end ? dom : null;
  }
  return null;
}

/**
 * Gives each run's room to its placeholder, and takes it from those that
 * hold one no more: for a window drawn anew, whose view kept the
 * placeholders it had (one made since took its room itself), and for a
 * view the window is first shown in.
 */
export function placeRooms(view: EditorView, runs: readonly Run[]): void {
  const before = [...(holding.get(view) ?? [])];
  const holders = new Set<HTMLElement>();
  for (const run of runs) {
    const dom = roomHolder(view, run);
    if (!dom) continue;
    holdRoom(view, dom, run.height);
    holders.add(dom);
  }
  for (const dom of before) if (!holders.has(dom)) holdRoom(view, dom, null);
}

function placeholderView(node: Node, view: EditorView, pos: number, getPos: () => number | undefined): NodeView {
  // The block's own tag, so that rules naming neighbours (`h2 + p`) still
  // see it; it is hidden, or an empty box holding its run's room.
  const toDOM = node.type.spec.toDOM;
  let dom: HTMLElement;
  try {
    dom = toDOM ? (DOMSerializer.renderSpec(document, toDOM(node)).dom as HTMLElement) : document.createElement("div");
  } catch {
    dom = document.createElement("div");
  }
  dom.replaceChildren();
  dom.setAttribute(PLACEHOLDER_ATTR, "");
  dom.contentEditable = "false";
  placeholderPos.set(dom, getPos);
  const room = roomAt(view.state, pos);
  if (room !== null) holdRoom(view, dom, room);
  let current = node;
  return {
    dom,
    update(next, outer) {
      if (!windowActive(view.state) || next.type !== current.type || (drawnMarked(view) && isDrawn(outer)))
        return false;
      current = next;
      return true;
    },
    ignoreMutation: () => true,
    stopEvent: () => false,
  };
}

/** A drawn top-level block that gives way to a placeholder when its decorations ask for one. */
function yielding(made: NodeView, node: Node, view: EditorView): NodeView {
  const own = made.update?.bind(made);
  let current = node;
  made.update = (next, outer, inner) => {
    if (windowActive(view.state) && drawnMarked(view) && !isDrawn(outer)) return false;
    if (own) return own(next, outer, inner);
    // What the view library does for a node view without an update of its own.
    if (!made.contentDOM && !next.isLeaf) return false;
    if (!next.sameMarkup(current)) return false;
    current = next;
    return true;
  };
  return made;
}

// Where the last look-up of a top-level block ended. The view makes a
// document's node views in order, so walking on from there finds each start
// in a step or two; resolving each position anew walks the top level from
// its first block, which is quadratic in the blocks of a long document.
let cursor: { doc: Node; index: number; pos: number } | null = null;

function isTopLevel(view: EditorView, pos: number | undefined): boolean {
  const doc = view.state.doc;
  if (pos === undefined || pos > doc.content.size) return false;
  let at = cursor !== null && cursor.doc === doc && cursor.pos <= pos ? cursor : { doc, index: 0, pos: 0 };
  while (at.index < doc.childCount && at.pos < pos)
    at = { doc, index: at.index + 1, pos: at.pos + doc.child(at.index).nodeSize };
  cursor = at;
  return at.pos === pos && at.index < doc.childCount;
}

/**
 * Wraps the editor's node views so that every block type can stand as a
 * placeholder. Outside a windowed document, and below its top level,
 * every view is what it was.
 */
export function windowedNodeViews(
  views: Record<string, NodeViewConstructor>,
  blockTypes: readonly string[],
): Record<string, NodeViewConstructor> {
  const out: Record<string, NodeViewConstructor> = { ...views };
  for (const name of blockTypes) {
    const own = views[name];
    out[name] = (node, view, getPos, outer: Outer, inner) => {
      const pos = getPos();
      const windowed = windowActive(view.state) && isTopLevel(view, pos);
      if (windowed && !blockDrawn(view, pos!, outer)) return placeholderView(node, view, pos!, getPos);
      const made = own?.(node, view, getPos, outer, inner);
      if (!windowed) return made as NodeView;
      if (made) return yielding(made, node, view);
      const toDOM = node.type.spec.toDOM;
      if (!toDOM) return made as unknown as NodeView;
      const { dom, contentDOM } = DOMSerializer.renderSpec(document, toDOM(node));
      return yielding({ dom, contentDOM: contentDOM ?? undefined }, node, view);
    };
  }
  return out;
}

/** The part of the view library's description of a top-level block that is read here. */
interface BlockDesc {
  node: Node | null;
  damage: number;
}

/** The view library's mark on a description whose children changed (it reuses no such description as is). */
const CHILD_DAMAGE = 1;

/**
 * Readies the shown blocks' views to be taken over, in order, by another
 * document's blocks (a windowed document shown in place of another): the
 * view's update looks for each new block among the next five views by
 * comparing whole contents, which at 1 MB was some 40% of a switch's
 * update and never matched (the documents share no blocks). Marked as
 * having changed children, a view is passed over by that look-up and by
 * the rebuild of a wrapper around unchanged content, and goes straight to
 * its own update (a placeholder taking the new block if of its type); the
 * mark is cleared by that update. Views of blocks that `next` holds itself
 * are left as they are, to be found by identity.
 */
export function takeOverInOrder(view: EditorView, next: Node): void {
  const children = (view as unknown as { docView?: { children?: BlockDesc[] } }).docView?.children;
  if (!Array.isArray(children)) return;
  const kept = new Set<Node>();
  next.forEach((block) => void kept.add(block));
  for (const desc of children) if (desc.node && !kept.has(desc.node)) desc.damage |= CHILD_DAMAGE;
}
