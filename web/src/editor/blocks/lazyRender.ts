// Rendering of rich blocks when they come near the visible part of their
// scrolling container: a document with many diagrams or formulas shows its
// first screen without waiting for the ones far below, and blocks a little
// ahead of the visible part render before they are scrolled to. Where the
// engine has no intersection observer every block renders at once. Whatever
// takes the document out of the editor (exports, copies, publishing) first
// renders every block still waiting and waits for each one's outcome.
import type { EditorView } from "prosemirror-view";

type Wake = () => void;

const MARGIN_PX = 600;
const MARGIN = `${MARGIN_PX}px 0px`;
const pending = new Map<Element, { wake: Wake; io: IntersectionObserver }>();
const observers = new Map<Element | null, IntersectionObserver>();

/**
 * Whether the observed container scrolls its content: one taller than the
 * window grows with its content instead (the window scrolls it), and every
 * block in it would count as near.
 */
function scrollsItsContent(entry: IntersectionObserverEntry): boolean {
  const bounds = entry.rootBounds;
  return !bounds || bounds.height - 2 * MARGIN_PX <= window.innerHeight;
}

function observerFor(root: Element | null): IntersectionObserver {
  let io = observers.get(root);
  if (!io) {
    const made = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          if (!entry.isIntersecting) continue;
          const waiting = pending.get(entry.target);
          made.unobserve(entry.target);
          if (!waiting) continue;
          if (root && !scrollsItsContent(entry)) {
            // Watched against the visible part of the window instead.
            waiting.io = observerFor(null);
            waiting.io.observe(entry.target);
            continue;
          }
          pending.delete(entry.target);
          waiting.wake();
        }
      },
      { root, rootMargin: MARGIN },
    );
    observers.set(root, made);
    io = made;
  }
  return io;
}

const scrollRoots = new WeakMap<EditorView, Element | null>();

/** The nearest ancestor of the editor that may scroll it (null: the window); one that grows with its content gives way to the window. */
export function scrollRootOf(view: EditorView): Element | null {
  if (scrollRoots.has(view)) return scrollRoots.get(view)!;
  let root: Element | null = null;
  for (let el = view.dom.parentElement; el && el !== document.body; el = el.parentElement) {
    const overflow = getComputedStyle(el).overflowY;
    if (overflow === "auto" || overflow === "scroll") {
      root = el;
      break;
    }
  }
  scrollRoots.set(view, root);
  return root;
}

/** Calls `wake` once the element is near the visible part of `root` (at once without an observer); answers a cancel. */
export function whenNearView(element: Element, wake: Wake, root: Element | null = null): () => void {
  if (typeof IntersectionObserver === "undefined") {
    wake();
    return () => undefined;
  }
  const io = observerFor(root);
  pending.get(element)?.io.unobserve(element);
  pending.set(element, { wake, io });
  io.observe(element);
  return () => {
    const waiting = pending.get(element);
    if (waiting?.wake !== wake) return;
    pending.delete(element);
    waiting.io.unobserve(element);
  };
}

/** A rich block whose render did not succeed; it is shown (and exported) as its source. */
export interface RenderFailure {
  kind: "diagram" | "formula";
  /** The block's element in the editor. */
  element: Element;
  source: string;
  message: string;
}

/** The outcome of a block's current render: null once it has shown, else its failure; never rejects. */
export type RenderOutcome = Promise<RenderFailure | null>;

/** The rich blocks on the page, each with the outcome of its current render (started once woken). */
const blocks = new Map<Element, () => RenderOutcome>();

/** Registers a block's element with the outcome of its current render; answers the removal. */
export function trackRichBlock(element: Element, outcome: () => RenderOutcome): () => void {
  blocks.set(element, outcome);
  return () => {
    if (blocks.get(element) === outcome) blocks.delete(element);
  };
}

/**
 * Renders every block inside `within` that still waits to come near the view,
 * and answers once each block there has shown or failed, with the failures in
 * document order.
 */
export async function renderRichBlocks(within: Element): Promise<RenderFailure[]> {
  for (const [element, waiting] of Array.from(pending)) {
    if (!within.contains(element)) continue;
    pending.delete(element);
    waiting.io.unobserve(element);
    waiting.wake();
  }
  const inside = Array.from(blocks).filter(([element]) => within.contains(element));
  inside.sort(([a], [b]) => (a === b ? 0 : a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
  const outcomes = await Promise.all(inside.map(([, outcome]) => outcome()));
  return outcomes.filter((o): o is RenderFailure => o !== null);
}
