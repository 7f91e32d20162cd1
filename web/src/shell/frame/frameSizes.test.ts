import { describe, expect, it } from "vitest";
import { followContentResize, headerHeightRef } from "./frameSizes";

/** An observer double: the test sends each observed element its notices by hand. */
function fakeObserve() {
  const watched = new Map<Element, (entry: ResizeObserverEntry) => void>();
  const observe = (element: Element, onSize: (entry: ResizeObserverEntry) => void) => {
    watched.set(element, onSize);
    return () => void watched.delete(element);
  };
  const notify = (element: Element, blockSize: number) =>
    watched.get(element)?.({
      target: element,
      borderBoxSize: [{ blockSize, inlineSize: 800 }],
      contentRect: { width: 800, height: blockSize },
    } as unknown as ResizeObserverEntry);
  return { observe, notify, watched };
}

function styleDouble() {
  const values = new Map<string, string>();
  return { values, style: { setProperty: (k: string, v: string) => void values.set(k, v) } as CSSStyleDeclaration };
}

describe("frame sizes", () => {
  it("keeps the header's height in its variable, follows a new header and drops a gone one", () => {
    const { observe, notify, watched } = fakeObserve();
    const { values, style } = styleDouble();
    const ref = headerHeightRef(style, observe);
    const [a, b] = [{} as HTMLElement, {} as HTMLElement];
    ref(a);
    expect(values.has("--app-header-h")).toBe(false);
    notify(a, 55.6);
    expect(values.get("--app-header-h")).toBe("56px");
    ref(null);
    expect(values.get("--app-header-h")).toBe("0px");
    expect(watched.size).toBe(0);
    ref(b);
    notify(a, 90);
    notify(b, 48);
    expect(values.get("--app-header-h")).toBe("48px");
  });

  it("sends a resize for every change of the editor area but not for its first size", () => {
    const { observe, notify, watched } = fakeObserve();
    const area = {} as Element;
    let resizes = 0;
    const stop = followContentResize(area, () => resizes++, observe);
    notify(area, 600);
    expect(resizes).toBe(0);
    notify(area, 500);
    notify(area, 600);
    expect(resizes).toBe(2);
    stop();
    expect(watched.size).toBe(0);
  });
});
