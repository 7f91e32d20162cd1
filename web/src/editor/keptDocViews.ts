// The drawn blocks of documents the editor was switched away from, kept so
// that going back to one puts its blocks' views and elements back into the
// view instead of building them again (at 1 MB, thousands of top-level
// blocks, each a view and an element or a placeholder).
//
// The view's root keeps its own description; only its children (the
// top-level blocks' views, with their elements) are taken out and put back.
// A kept block's view stays a child of the root, whose children are then
// another document's: asking such a view for its position fails instead of
// answering a position in the document shown.
import type { Node } from "prosemirror-model";
import type { EditorView } from "prosemirror-view";
import { timeStage } from "../diagnostics/stages";

/** The parts of the view library's description of a node that are moved. */
interface Desc {
  node: Node;
  innerDeco: unknown;
  children: Desc[];
  destroy(): void;
}

interface ViewInternals {
  docView?: Desc;
  domObserver?: { stopped?(f: () => void): void };
}

interface KeptDocView {
  doc: Node;
  innerDeco: unknown;
  children: Desc[];
  nodes: ChildNode[];
  /** How much of the document it draws, in positions: what it costs to keep. */
  weight: number;
}

/** How many documents' views are kept, and how much they may draw together. */
export const KEPT_VIEW_LIMITS = { count: 4, weight: 600_000 };

/** One step of ending blocks' views taken out of a view stays under this. */
const END_SLICE_MS = 4;
const ending: Desc[] = [];
let endingTimer: ReturnType<typeof setTimeout> | null = null;

/**
 * Ends the views of blocks already taken out of the page a slice per task
 * after this one: at 1 MB there are thousands, and the task that takes them
 * out also shows what comes in their place.
 */
function endLater(descs: readonly Desc[]): void {
  for (const desc of descs) ending.push(desc);
  endingTimer ??= setTimeout(endSome, 0);
}

function endSome(): void {
  endingTimer = null;
  timeStage("view.endBlocks", () => {
    const until = performance.now() + END_SLICE_MS;
    for (let n = 1; ending.length > 0; n++) {
      ending.pop()!.destroy();
      if (n % 64 === 0 && performance.now() > until) break;
    }
  });
  if (ending.length > 0) endingTimer = setTimeout(endSome, 0);
}

function internals(view: EditorView): Required<ViewInternals> | null {
  const parts = view as unknown as ViewInternals;
  const root = parts.docView;
  if (!root || !Array.isArray(root.children) || typeof parts.domObserver?.stopped !== "function") return null;
  return parts as Required<ViewInternals>;
}

export class KeptDocViews {
  private readonly kept = new Map<Node, KeptDocView>();

  constructor(private readonly limits = KEPT_VIEW_LIMITS) {}

  has(doc: Node): boolean {
    return this.kept.has(doc);
  }

  /**
   * Gets the view ready to show `next`: the shown document's blocks are
   * kept when `keepShown` (`weight` says how much of it is drawn), else
   * they go; the blocks kept for `next`, if any, are put in their place.
   * Nothing happens when none of these applies and the shown blocks are
   * not to be cleared (`clearShown`: taken out in one step, none of them
   * left for the view's update to reuse). The view's update to the state
   * of `next` must follow at once: until then its root does not match its
   * state.
   */
  swap(view: EditorView, next: Node, keepShown: boolean, weight: number, clearShown = false): void {
    const back = this.kept.get(next);
    // A document drawing more than all kept ones may is not kept.
    const keep = keepShown && weight <= this.limits.weight;
    if (!back && !keep && !clearShown) return;
    const parts = internals(view);
    if (!parts) return;
    const root = parts.docView;
    const dom = view.dom;
    this.kept.delete(next);
    parts.domObserver.stopped!(() => {
      // The shown blocks' elements are listed only when they are kept: at
      // 1 MB, going over some 12,000 of them took 2-4 ms of the task that
      // shows the next document's first blocks.
      const keepIt = keep && root.node !== next;
      const shown: KeptDocView = {
        doc: root.node,
        innerDeco: root.innerDeco,
        children: root.children,
        nodes: keepIt ? [...dom.childNodes] : [],
        weight,
      };
      dom.replaceChildren();
      if (keepIt) this.add(shown);
      else endLater(shown.children);
      if (back) {
        root.children = back.children;
        root.node = back.doc;
        root.innerDeco = back.innerDeco;
        dom.append(...back.nodes);
      } else root.children = [];
    });
  }

  private add(entry: KeptDocView): void {
    this.kept.set(entry.doc, entry);
    let weight = 0;
    for (const kept of this.kept.values()) weight += kept.weight;
    for (const [doc, kept] of this.kept) {
      if (this.kept.size <= this.limits.count && weight <= this.limits.weight) break;
      if (doc === entry.doc) continue;
      this.drop(doc);
      weight -= kept.weight;
    }
  }

  /** Lets the blocks kept for a document go (their views end after this task, or at once when `now`). */
  drop(doc: Node, now = false): void {
    const kept = this.kept.get(doc);
    if (!kept) return;
    this.kept.delete(doc);
    if (now) for (const child of kept.children) child.destroy();
    else endLater(kept.children);
  }

  clear(): void {
    for (const doc of [...this.kept.keys()]) this.drop(doc, true);
  }
}
