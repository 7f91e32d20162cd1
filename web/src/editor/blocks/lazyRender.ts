// Rendering of rich blocks when they come near the visible area: a document
// with many diagrams or formulas shows its first screen without waiting for
// the ones far below. Where the engine has no intersection observer every
// block renders at once.

type Wake = () => void;

const MARGIN = "600px 0px";
const pending = new Map<Element, Wake>();
let observer: IntersectionObserver | null | undefined;

function sharedObserver(): IntersectionObserver | null {
  if (observer !== undefined) return observer;
  observer =
    typeof IntersectionObserver === "undefined"
      ? null
      : new IntersectionObserver(
          (entries) => {
            for (const entry of entries) {
              if (!entry.isIntersecting) continue;
              const wake = pending.get(entry.target);
              pending.delete(entry.target);
              observer?.unobserve(entry.target);
              wake?.();
            }
          },
          { rootMargin: MARGIN },
        );
  return observer;
}

/** Calls `wake` once the element is near the view (at once without an observer); answers a cancel. */
export function whenNearView(element: Element, wake: Wake): () => void {
  const io = sharedObserver();
  if (!io) {
    wake();
    return () => undefined;
  }
  pending.set(element, wake);
  io.observe(element);
  return () => {
    if (pending.delete(element)) io.unobserve(element);
  };
}
