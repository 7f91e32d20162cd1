// Node views of top-level blocks in a windowed editor: a block far from the
// view and the caret is drawn as an empty hidden element of its own tag, so
// the engine lays out, paints and reads back (for the input method) only the
// blocks near the view. A block drawn in full turns into a placeholder, and
// back, when the window is drawn anew.
import { DOMSerializer, type Node } from "prosemirror-model";
import type { Decoration, EditorView, NodeView, NodeViewConstructor } from "prosemirror-view";
import { blockDrawn, drawnMarked, isDrawn, windowActive } from "./windowState";

export const PLACEHOLDER_ATTR = "data-block-placeholder";

type Outer = readonly Decoration[];

function placeholderView(node: Node, view: EditorView): NodeView {
  // The block's own tag, so that rules naming neighbours (`h2 + p`) still
  // see it; it is hidden, its room stood in for by the run's spacer.
  const toDOM = node.type.spec.toDOM;
  let dom: HTMLElement;
  try {
    dom = toDOM ? (DOMSerializer.renderSpec(document, toDOM(node)).dom as HTMLElement) : document.createElement("div");
  } catch {
    dom = document.createElement("div");
  }
  dom.replaceChildren();
  dom.setAttribute(PLACEHOLDER_ATTR, "");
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
      if (windowed && !blockDrawn(view, pos!, outer)) return placeholderView(node, view);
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
