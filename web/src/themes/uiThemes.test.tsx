// @vitest-environment happy-dom
import { theme as antdTheme } from "antd";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import type { HostEvent, RavloHost } from "../bridge/host";
import type { UiThemeValue } from "../ports/preferences";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// A desktop window: announcements come back to every listener, this window's included.
const stateListeners: Array<(e: HostEvent) => void> = [];
const announced: string[] = [];
const host: RavloHost = {
  windowLabel: "main",
  invoke: async (cmd, args = {}) => {
    if (cmd !== "notify_state_changed") throw `Command ${cmd} not found`;
    announced.push(String(args.kind));
    for (const l of stateListeners) l({ event: "state-changed", payload: { kind: args.kind } });
    return null;
  },
  listen: async (_event, handler) => {
    stateListeners.push(handler);
    return () => undefined;
  },
};

let mod: typeof import("./UiThemeProvider");
let uiThemes: typeof import("./uiThemes");

beforeAll(async () => {
  window.__RAVLO_HOST__ = host;
  await (await import("../state/stateSync")).startStateSync();
  mod = await import("./UiThemeProvider");
  uiThemes = await import("./uiThemes");
});

afterEach(() => {
  localStorage.clear();
  announced.length = 0;
});

async function mount() {
  let current: UiThemeValue | null = null;
  const Probe = () => {
    current = mod.useUiTheme();
    return null;
  };
  const root = createRoot(document.createElement("div"));
  await act(async () =>
    root.render(
      <mod.UiThemeProvider>
        <Probe />
      </mod.UiThemeProvider>,
    ),
  );
  return { get: () => current!, unmount: () => act(() => root.unmount()) };
}

const wait = (ms: number) => act(() => new Promise((r) => setTimeout(r, ms)));

describe("interface themes", () => {
  it("a stored id that names no template gives the default algorithm and the light attribute", async () => {
    localStorage.setItem("current-ui-template", "ui-gone");
    const view = await mount();
    expect(view.get().currentTemplateId).toBe("ui-gone");
    expect(view.get().themeConfig).toEqual({ algorithm: antdTheme.defaultAlgorithm });
    expect(document.documentElement.getAttribute("data-ui-theme")).toBe("light");
    await view.unmount();
  });

  it("toggling twice returns to the light template, writing and announcing each time", async () => {
    const view = await mount();
    await act(async () => view.get().toggleTheme());
    expect(document.documentElement.classList.contains("theme-transitioning")).toBe(true);
    await wait(50);
    expect(view.get().isDark).toBe(true);
    expect(document.documentElement.getAttribute("data-ui-theme")).toBe("dark");
    expect(localStorage.getItem("current-ui-template")).toBe("ui-dark-twilight");
    await act(async () => view.get().toggleTheme());
    await wait(350);
    expect(view.get().currentTemplateId).toBe("ui-cream-white");
    expect(document.documentElement.classList.contains("theme-transitioning")).toBe(false);
    expect(announced).toEqual(["theme", "theme"]);
    await view.unmount();
  });

  it("follows a choice made in another window when the state signal arrives", async () => {
    const view = await mount();
    localStorage.setItem("current-ui-template", "ui-dark-twilight");
    await act(async () => stateListeners.forEach((l) => l({ event: "state-changed", payload: { kind: "theme" } })));
    expect(view.get().isDark).toBe(true);
    expect(document.documentElement.classList.contains("theme-transitioning")).toBe(false);
    await view.unmount();
  });

  it("finds stored templates by id and ignores a corrupt list", () => {
    const own = { id: "ui-own", name: "mine", description: "", isBuiltIn: false, config: { algorithm: "compact" as const } };
    localStorage.setItem("templates-ui", JSON.stringify([own]));
    expect(uiThemes.findUiTemplate("ui-own")).toEqual(own);
    expect(uiThemes.uiThemeConfig(own).algorithm).toBe(antdTheme.compactAlgorithm);
    localStorage.setItem("templates-ui", "{}");
    expect(uiThemes.findUiTemplate("ui-own")).toBeUndefined();
  });
});
