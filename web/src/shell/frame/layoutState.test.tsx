// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { preferencesPort } from "../../ports/preferences";
import { useLayoutState, type LayoutState, type LayoutStore } from "./layoutState";
import { DEFAULT_ZEN_PREFERENCES, PANEL_STATE_KEY } from "./panelState";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** Storage whose asynchronous read waits until the test releases it. */
function slowStore(syncText: string | null, asyncText: string | null) {
  let release!: () => void;
  const gate = new Promise<void>((r) => (release = r));
  const writes: string[] = [];
  const store: LayoutStore = {
    getItemSync: () => syncText,
    getItem: async () => {
      await gate;
      return asyncText;
    },
    setItem: async (_key, text) => void writes.push(text),
  };
  return { store, writes, release };
}

function mount(store: LayoutStore) {
  const host = document.createElement("div");
  document.body.appendChild(host);
  const root = createRoot(host);
  const current: { layout: LayoutState | null; renders: number } = { layout: null, renders: 0 };
  function Probe() {
    current.layout = useLayoutState(store);
    current.renders++;
    return null;
  }
  act(() => root.render(<Probe />));
  return { current, unmount: () => act(() => root.unmount()) };
}

afterEach(() => {
  preferencesPort().setPreference("zenMode", { ...DEFAULT_ZEN_PREFERENCES });
});

describe("layout state", () => {
  it("starts from the synchronous read, takes the asynchronous one, and writes only after it", async () => {
    const { store, writes, release } = slowStore('{"collapsed":true}', '{"leftTab":"outline","siderWidth":420}');
    const { current, unmount } = mount(store);
    expect(current.layout!.collapsed).toBe(true);
    act(() => current.layout!.toggleZenMode());
    expect(writes).toEqual([]);
    await act(async () => {
      release();
      await Promise.resolve();
    });
    expect(current.layout!.leftTab).toBe("outline");
    expect(current.layout!.siderWidth).toBe(420);
    expect(current.layout!.collapsed).toBe(false);
    act(() => current.layout!.setSiderWidth(300));
    expect(JSON.parse(writes.at(-1)!)).toMatchObject({ leftTab: "outline", siderWidth: 300, collapsed: false });
    expect(store.getItemSync(PANEL_STATE_KEY)).toBe('{"collapsed":true}');
    unmount();
  });

  it("renders again after the asynchronous read only when it brings another layout", async () => {
    const text = '{"leftTab":"outline","siderWidth":420}';
    const cases = [
      { name: "same as the synchronous read", asyncText: text, before: false, renders: 1, written: [] as object[] },
      {
        name: "another layout",
        asyncText: '{"siderWidth":300}',
        before: false,
        renders: 2,
        written: [{ siderWidth: 300 }],
      },
      { name: "a change before the read", asyncText: text, before: true, renders: 3, written: [{ zenMode: false }] },
      { name: "nothing stored", asyncText: null, before: false, renders: 1, written: [{ leftTab: "outline" }] },
    ];
    for (const c of cases) {
      const { store, writes, release } = slowStore(text, c.asyncText);
      const { current, unmount } = mount(store);
      if (c.before) act(() => current.layout!.toggleZenMode());
      await act(async () => {
        release();
        await Promise.resolve();
      });
      expect(current.renders, c.name).toBe(c.renders);
      expect(
        writes.map((w) => JSON.parse(w)),
        c.name,
      ).toMatchObject(c.written);
      unmount();
    }
  });

  it("in zen mode, showing the right panel keeps zen mode and stores the choice for every window", async () => {
    const { store, release } = slowStore('{"zenMode":true}', null);
    const { current, unmount } = mount(store);
    await act(async () => release());
    expect(current.layout!.visibility.rightSider).toBe(false);
    act(() => current.layout!.showRightTab("writingAid"));
    expect(current.layout!.visibility).toMatchObject({ rightSider: true, zenMode: true });
    expect(current.layout!.rightTab).toBe("writingAid");
    expect(preferencesPort().getPreference("zenMode").rightSider).toBe("show");
    act(() => current.layout!.showLeftTab("search"));
    expect(current.layout!.visibility).toMatchObject({ leftSider: true, zenMode: false });
    expect(current.layout!.leftTab).toBe("search");
    expect(current.layout!.rememberedLeftTab("search")).toBe("search");
    unmount();
  });

  it("hiding the left panel returns the focus to what opened it, else to its toggle", async () => {
    document.body.innerHTML = '<button id="other"></button><button data-panel-toggle="leftSider" id="toggle"></button>';
    const { store, release } = slowStore(null, null);
    const { current, unmount } = mount(store);
    await act(async () => release());
    const frame = () => new Promise((r) => requestAnimationFrame(() => r(null)));
    act(() => current.layout!.setTriggerElement(document.getElementById("other")));
    act(() => current.layout!.toggleCollapsed());
    await act(frame);
    expect(document.activeElement?.id).toBe("other");
    act(() => current.layout!.toggleCollapsed());
    document.getElementById("other")!.remove();
    act(() => current.layout!.toggleCollapsed());
    await act(frame);
    expect(document.activeElement?.id).toBe("toggle");
    unmount();
  });
});
