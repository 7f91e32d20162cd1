// @vitest-environment happy-dom
import { theme as antdTheme } from "antd";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import type { UiThemeValue } from "../ports/preferences";
import { installStateHost } from "./testing/testStateHost";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let stateHost: Awaited<ReturnType<typeof installStateHost>>;
let mod: typeof import("./UiThemeProvider");
let uiThemes: typeof import("./uiThemes");

beforeAll(async () => {
  stateHost = await installStateHost();
  mod = await import("./UiThemeProvider");
  uiThemes = await import("./uiThemes");
});

afterEach(() => {
  localStorage.clear();
  stateHost.announced.length = 0;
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
    expect(stateHost.announced).toEqual(["theme", "theme"]);
    await view.unmount();
  });

  it("follows a choice made in another window when the state signal arrives", async () => {
    const view = await mount();
    localStorage.setItem("current-ui-template", "ui-dark-twilight");
    await act(async () => stateHost.deliver("theme"));
    expect(view.get().isDark).toBe(true);
    expect(document.documentElement.classList.contains("theme-transitioning")).toBe(false);
    await view.unmount();
  });

  it("finds stored templates by id and ignores a corrupt list", () => {
    const own = {
      id: "ui-own",
      name: "mine",
      description: "",
      isBuiltIn: false,
      config: { algorithm: "compact" as const },
    };
    localStorage.setItem("templates-ui", JSON.stringify([own]));
    expect(uiThemes.findUiTemplate("ui-own")).toEqual(own);
    expect(uiThemes.uiThemeConfig(own).algorithm).toBe(antdTheme.compactAlgorithm);
    localStorage.setItem("templates-ui", "{}");
    expect(uiThemes.findUiTemplate("ui-own")).toBeUndefined();
  });
});
