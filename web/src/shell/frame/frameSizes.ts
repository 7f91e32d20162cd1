// Sizes of the frame's parts that other parts follow, kept out of React
// state: a measure writes a CSS variable or sends an event, and never
// renders the frame again.

type Observe = (element: Element, onSize: (entry: ResizeObserverEntry) => void) => () => void;

const resizeObserve: Observe = (element, onSize) => {
  const observer = new ResizeObserver((entries) => {
    const last = entries[entries.length - 1];
    if (last) onSize(last);
  });
  observer.observe(element);
  return () => observer.disconnect();
};

function borderBlockSize(entry: ResizeObserverEntry): number {
  const box = entry.borderBoxSize?.[0];
  return box ? box.blockSize : entry.target.getBoundingClientRect().height;
}

/**
 * A ref callback for the top bar that keeps `--app-header-h` at its height
 * (0px while it is not shown). The first size comes with the observer's
 * first notice, in the frame's first layout, before it is painted.
 */
export function headerHeightRef(
  root: CSSStyleDeclaration = document.documentElement.style,
  observe: Observe | null = typeof ResizeObserver === "undefined" ? null : resizeObserve,
): (element: HTMLElement | null) => void {
  let stop: (() => void) | null = null;
  const set = (height: number) => root.setProperty("--app-header-h", `${Math.round(height)}px`);
  return (element) => {
    stop?.();
    stop = null;
    if (!element) set(0);
    else if (!observe) set(element.getBoundingClientRect().height);
    else stop = observe(element, (entry) => set(borderBlockSize(entry)));
  };
}

/**
 * Sends the window a "resize" event whenever the editor area changes size
 * (a side panel opens, the window's width changes), which the editor's
 * floating parts follow. The observer's first notice only reports the size
 * the area was laid out at, which nothing has to follow.
 */
export function followContentResize(
  element: Element,
  onResize: () => void = () => window.dispatchEvent(new Event("resize")),
  observe: Observe = resizeObserve,
): () => void {
  let first = true;
  return observe(element, () => {
    if (first) first = false;
    else onResize();
  });
}
