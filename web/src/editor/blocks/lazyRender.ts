// Rendering of rich blocks when they come near the visible part of their
// scrolling container: a document with many diagrams or formulas shows its
// first screen without waiting for the ones far below, and blocks a little
// ahead of the visible part render before they are scrolled to. Where the
// engine has no intersection observer every block renders at once.
import type { EditorView } from "prosemirror-view";

type Wake = () => void;

const MARGIN = "600px 0px";
const pending = new Map<Element, Wake>();
const observers = new Map<Element | null, IntersectionObserver>();

function observerFor(root: Element | null): IntersectionObserver {
  let io = observers.get(root);
  if (!io) {
    const made = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          if (!entry.isIntersecting) continue;
          const wake = pending.get(entry.target);
          pending.delete(entry.target);
          made.unobserve(entry.target);
          wake?.();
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

/** The nearest ancestor of the editor that scrolls it (null: the window). */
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
  pending.set(element, wake);
  io.observe(element);
  return () => {
    if (pending.delete(element)) io.unobserve(element);
  };
}
