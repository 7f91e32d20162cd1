// @vitest-environment happy-dom
import { act, Component, Suspense, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, vi } from "vitest";
import { createBroadcast } from "./broadcast";
import { lazyWithPreload, retryFailedLazyLoads } from "./lazy";
import { createObservable } from "./observable";
import { createRegistry } from "./registry";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("observable value and registry", () => {
  it("set with the very same value notifies nobody; listeners run in subscription order", () => {
    const value = createObservable({ n: 1 });
    const order: string[] = [];
    value.subscribe(() => order.push("a"));
    const off = value.subscribe(() => order.push("b"));
    value.set(value.get());
    value.set((v) => ({ n: v.n + 1 }));
    off();
    value.set({ n: 3 });
    expect(order).toEqual(["a", "b", "a"]);
  });

  it("the first registration of a key wins, and the loser's unregister leaves it in place", () => {
    const registry = createRegistry<{ key: string; v: number }>();
    const first = { key: "settings", v: 1 };
    const offFirst = registry.register(first);
    const before = registry.get();
    const offSecond = registry.register({ key: "settings", v: 2 });
    expect(registry.get()).toBe(before);
    offSecond();
    expect(registry.list()).toEqual([first]);
    registry.register({ key: "about", v: 3 });
    expect(registry.get()).not.toBe(before);
    offFirst();
    offFirst();
    expect(registry.list().map((r) => r.key)).toEqual(["about"]);
  });
});

describe("broadcast", () => {
  it("hands a late subscriber only a truthy current value, and survives a throwing listener", () => {
    const b = createBroadcast<number | null>();
    b.notify(0);
    const late = vi.fn();
    b.subscribe(late);
    expect(late).not.toHaveBeenCalled();
    b.subscribe(() => {
      throw new Error("listener bug");
    });
    const after = vi.fn();
    b.subscribe(after);
    b.notify(5);
    expect(after).toHaveBeenCalledWith(5);
    const later = vi.fn();
    b.subscribe(later);
    expect(later).toHaveBeenCalledWith(5);
    expect(b.getCurrent()).toBe(5);
  });
});

class Boundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  retry = () => this.setState({ failed: false });
  render() {
    return this.state.failed ? <p>failed</p> : this.props.children;
  }
}

describe("lazyWithPreload", () => {
  it("loads once for preload and render together", async () => {
    const loader = vi.fn(async () => ({ default: () => <p>ready</p> }));
    const Lazy = lazyWithPreload(loader);
    await Lazy.preload();
    const el = document.createElement("div");
    const root = createRoot(el);
    await act(async () =>
      root.render(
        <Suspense fallback={<p>wait</p>}>
          <Lazy />
        </Suspense>,
      ),
    );
    expect(el.textContent).toBe("ready");
    expect(loader).toHaveBeenCalledTimes(1);
    await act(async () => root.unmount());
  });

  it("a module that failed to load is loaded again on retry", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    let attempts = 0;
    const Lazy = lazyWithPreload(async () => {
      attempts++;
      if (attempts === 1) throw new Error("fetch failed");
      return { default: () => <p>loaded</p> };
    });
    const boundary: { current: Boundary | null } = { current: null };
    const el = document.createElement("div");
    const root = createRoot(el);
    await act(async () =>
      root.render(
        <Boundary ref={(b) => void (boundary.current = b)}>
          <Suspense fallback={<p>wait</p>}>
            <Lazy />
          </Suspense>
        </Boundary>,
      ),
    );
    expect(el.textContent).toBe("failed");
    expect(attempts).toBe(1);
    retryFailedLazyLoads();
    await act(async () => boundary.current!.retry());
    expect(el.textContent).toBe("loaded");
    expect(attempts).toBe(2);
    await act(async () => root.unmount());
    vi.mocked(console.error).mockRestore();
  });
});
