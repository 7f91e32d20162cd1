// Where the editor was scrolled to in a document, as the first top-level
// block still visible at the top of the scrolling area and how far it lies
// above that top. Read when a document is left, used once when it is shown
// again.
import type { EditorView } from "prosemirror-view";
import { documentMarks, type ScrollAnchor } from "./documentMarks";

function scrollContainerOf(element: Element): Element | null {
  for (let el: Element | null = element; el; el = el.parentElement) {
    const { overflowY } = getComputedStyle(el);
    if ((overflowY === "auto" || overflowY === "scroll") && el.scrollHeight > el.clientHeight) return el;
  }
  return typeof document === "undefined" ? null : document.scrollingElement;
}

export function readScrollAnchor(view: EditorView | null): ScrollAnchor | null {
  if (!view || typeof document === "undefined") return null;
  try {
    const container = scrollContainerOf(view.dom);
    // A document left at its top comes back there with nothing to restore:
    // leaving it scrolls the area to the top, so showing it again needs no
    // reading of its layout (which, right after the view's update, lays out
    // the whole update in the middle of the task: 15-25 ms at 1 MB).
    if (!container || container.scrollTop <= 0) return null;
    const top = container === document.scrollingElement ? 0 : container.getBoundingClientRect().top;
    // The editor's elements in order, the blocks' among them. Looking each
    // block up by its position walks the blocks before it: a long document
    // read far down took a walk the length of the document per block.
    for (const dom of view.dom.children) {
      const rect = dom.getBoundingClientRect();
      if (rect.bottom <= top) continue;
      const pos = blockStart(view, dom);
      if (pos !== null) return { pos, offset: top - rect.top };
    }
  } catch {
    // A view being torn down has nothing to remember.
  }
  return null;
}

/** Where the top-level block an element of the editor draws starts; null for an element that draws none (a widget). */
function blockStart(view: EditorView, dom: Element): number | null {
  try {
    const inside = view.posAtDOM(dom, 0);
    const $pos = view.state.doc.resolve(inside);
    const start = $pos.depth > 0 ? $pos.before(1) : inside;
    return view.nodeDOM(start) === dom ? start : null;
  } catch {
    return null;
  }
}

export function scrollEditorToTop(view: EditorView | null): void {
  if (!view || typeof document === "undefined") return;
  const container = scrollContainerOf(view.dom);
  if (container) container.scrollTop = 0;
}

/**
 * Scrolls so that the anchor's block lies where it lay; false when that
 * block is gone. `draw` has an editor that draws only part of a long
 * document draw the block first.
 */
export function restoreScrollAnchor(view: EditorView, anchor: ScrollAnchor, draw?: (pos: number) => void): boolean {
  if (anchor.pos > view.state.doc.content.size) return false;
  draw?.(anchor.pos);
  const dom = view.nodeDOM(anchor.pos);
  const container = scrollContainerOf(view.dom);
  if (!(dom instanceof Element) || !container) return false;
  const top = container === document.scrollingElement ? 0 : container.getBoundingClientRect().top;
  container.scrollTop += dom.getBoundingClientRect().top - top + anchor.offset;
  return true;
}

/**
 * Brings the reader back where they were in a document the editor has just
 * entered: to the source line an opening asked for (a search hit), else to
 * the scroll position it had when it was left.
 */
export function returnToPlace(
  id: string,
  view: EditorView,
  revealSourceLine: (line: number) => boolean,
  draw?: (pos: number) => void,
): void {
  const line = documentMarks.takePendingReveal(id);
  const anchor = documentMarks.takeScroll(id);
  if (line !== null && revealSourceLine(line)) return;
  if (anchor) restoreScrollAnchor(view, anchor, draw);
}
