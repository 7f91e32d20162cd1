// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { installStateHost } from "./testing/testStateHost";
import type { ThemeContextValue } from "./ThemeProvider";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let stateHost: Awaited<ReturnType<typeof installStateHost>>;
let runtime: typeof import("./contentRuntime");
let provider: typeof import("./ThemeProvider");

beforeAll(async () => {
  stateHost = await installStateHost();
  runtime = await import("./contentRuntime");
  provider = await import("./ThemeProvider");
});

afterEach(() => {
  localStorage.clear();
  vi.useRealTimers();
});

const settle = () => act(() => new Promise((r) => setTimeout(r, 20)));
const styleText = (id: string) => document.getElementById(id)?.textContent ?? null;

async function mountDocumentView() {
  let theme: ThemeContextValue | null = null;
  const Probe = () => {
    theme = provider.useTheme();
    return null;
  };
  const root = createRoot(document.createElement("div"));
  await act(async () =>
    root.render(
      <provider.ThemeProvider>
        <runtime.ThemedDocumentView>
          <Probe />
        </runtime.ThemedDocumentView>
      </provider.ThemeProvider>,
    ),
  );
  await settle();
  return { theme: () => theme!, unmount: () => act(() => root.unmount()) };
}

const own = {
  id: "tpl-own",
  name: "Own",
  isBuiltIn: false,
  version: 3,
  primaryColor: "#ff0000",
  styleTree: { paragraph: { type: "root", selector: "", label: "", style: { color: "var(--c-primary-500)" } } },
};

describe("content theme runtime", () => {
  it("applies the built-in template at mount and fills the three style elements", async () => {
    const view = await mountDocumentView();
    expect(view.theme().state.activeContentTemplateId).toBe("content-theme-default");
    expect(styleText("content-style-injector")).toContain('[data-editor="ravloMDEditor"] {\n  line-height: 1.75;');
    expect(styleText("theme-color-vars")).toContain("--c-primary-500: ");
    expect(styleText("page-background-injector")).toContain("html[data-ui-theme='dark'] [data-page=\"ravloMDPage\"]");
    await view.unmount();
    expect(document.getElementById("content-style-injector")).toBeNull();
  });

  it("an element that exists already is reused and left in place", async () => {
    const existing = document.createElement("style");
    existing.id = "content-style-injector";
    document.head.appendChild(existing);
    const view = await mountDocumentView();
    expect(document.querySelectorAll("#content-style-injector")).toHaveLength(1);
    expect(existing.textContent).toContain("ravloMDEditor");
    await view.unmount();
    expect(document.getElementById("content-style-injector")).toBe(existing);
    existing.remove();
  });

  it("when another window deletes the active template, this window switches to the built-in", async () => {
    localStorage.setItem("templates-content", JSON.stringify([own]));
    localStorage.setItem("editor-theme-settings", JSON.stringify({ contentTemplateId: own.id }));
    (await import("./contentTemplates")).invalidateContentTemplates();
    const view = await mountDocumentView();
    expect(view.theme().state.activeContentTemplateId).toBe(own.id);
    expect(styleText("content-style-injector")).toBe('[data-editor="paragraph"] {\n  color: var(--c-primary-500);\n}');
    localStorage.setItem("templates-content", "[]");
    await act(async () => stateHost.deliver("custom-theme"));
    await settle();
    expect(view.theme().state.activeContentTemplateId).toBe("content-theme-default");
    await view.unmount();
  });

  it("writes the persisted settings once, 250 ms after a burst of changes", async () => {
    const view = await mountDocumentView();
    vi.useFakeTimers();
    const writes = vi.spyOn(localStorage, "setItem");
    for (let i = 0; i < 5; i++) {
      act(() =>
        view
          .theme()
          .dispatch({ type: "SET_PAGE_BACKGROUND", payload: { pageBackground: { backgroundColor: `#00000${i}` } } }),
      );
      vi.advanceTimersByTime(40);
    }
    expect(writes.mock.calls.filter(([key]) => key === "editor-theme-settings")).toHaveLength(0);
    vi.advanceTimersByTime(250);
    const mine = writes.mock.calls.filter(([key]) => key === "editor-theme-settings");
    expect(mine).toHaveLength(1);
    expect(JSON.parse(mine[0]![1] as string)).toMatchObject({
      pageBackground: { backgroundColor: "#000004" },
      pageBackgroundIsUserOverride: true,
    });
    writes.mockRestore();
    vi.useRealTimers();
    await view.unmount();
  });
});
