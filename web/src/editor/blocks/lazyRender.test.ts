import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";

// Observers the test drives by hand: each knows its root and what it watches.
class FakeObserver {
  static all: FakeObserver[] = [];
  readonly watched = new Set<Element>();
  constructor(
    readonly callback: (entries: Array<Partial<IntersectionObserverEntry>>) => void,
    readonly options: { root: Element | null },
  ) {
    FakeObserver.all.push(this);
  }
  observe(el: Element) {
    this.watched.add(el);
  }
  unobserve(el: Element) {
    this.watched.delete(el);
  }
  /** Reports the element as near, with the root's box as tall as given (margins included). */
  near(el: Element, rootHeight: number | null) {
    if (!this.watched.has(el)) return;
    this.callback([
      {
        target: el,
        isIntersecting: true,
        rootBounds: rootHeight === null ? null : ({ height: rootHeight } as DOMRectReadOnly),
      },
    ]);
  }
}

const observerOf = (root: Element | null) => FakeObserver.all.find((o) => o.options.root === root)!;
const el = (name: string) => ({ name }) as unknown as Element;

describe("rendering when near the visible part", () => {
  let whenNearView: typeof import("./lazyRender").whenNearView;
  beforeAll(async () => {
    vi.stubGlobal("IntersectionObserver", FakeObserver);
    vi.stubGlobal("window", { innerHeight: 1000 });
    ({ whenNearView } = await import("./lazyRender"));
  });
  afterAll(() => vi.unstubAllGlobals());

  it("a block in a container that scrolls wakes when it comes near", () => {
    const panel = el("short panel");
    const block = el("block");
    const wake = vi.fn();
    whenNearView(block, wake, panel);
    observerOf(panel).near(block, 800 + 1200);
    expect(wake).toHaveBeenCalledTimes(1);
  });

  it("a block in a container that grows with its content waits for the window", () => {
    const panel = el("tall panel");
    const [near, far] = [el("near"), el("far")];
    const wakes = { near: vi.fn(), far: vi.fn() };
    whenNearView(near, wakes.near, panel);
    whenNearView(far, wakes.far, panel);
    for (const block of [near, far]) observerOf(panel).near(block, 400_000 + 1200);
    expect(wakes.near).not.toHaveBeenCalled();
    expect(wakes.far).not.toHaveBeenCalled();
    expect(observerOf(panel).watched.size).toBe(0);
    observerOf(null).near(near, 1000 + 1200);
    expect(wakes.near).toHaveBeenCalledTimes(1);
    expect(wakes.far).not.toHaveBeenCalled();
  });

  it("a cancelled block never wakes, wherever it was handed on to", () => {
    const panel = el("another tall panel");
    const block = el("cancelled");
    const wake = vi.fn();
    const cancel = whenNearView(block, wake, panel);
    observerOf(panel).near(block, 400_000);
    cancel();
    observerOf(null).near(block, 2200);
    expect(wake).not.toHaveBeenCalled();
    expect(observerOf(null).watched.has(block)).toBe(false);
  });
});
