import { describe, expect, it, vi } from "vitest";
import { DEFAULT_CONTENT_TEMPLATE, type ContentTemplate } from "../contentTemplates";
import { DEFAULT_LIGHT_PAPER } from "../paper";
import { INITIAL_THEME_SETTINGS, themeReducer, type ThemeAction, type ThemeSettings } from "../themeSettings";
import { IMAGE_COLOR_DEFAULTS, normalizeImageColorConfig, quantizeColors, sampleSize } from "./imageColors";
import { importThemeFile, paperSwitch, removeTemplate, resetThemeColorAction, type SiderDeps } from "./siderLogic";

const t = (key: string, values?: Record<string, unknown>) => (values ? `${key} ${JSON.stringify(values)}` : key);

function setup(stored: ContentTemplate[] = [], overrides: Partial<SiderDeps> = {}) {
  let list = [...stored];
  let state: ThemeSettings = { ...INITIAL_THEME_SETTINGS };
  const actions: ThemeAction[] = [];
  const broadcasts: Array<[string, string]> = [];
  const deps: SiderDeps = {
    t,
    dispatch: (action) => {
      actions.push(action);
      state = themeReducer(state, action);
    },
    getAll: async () => ({ status: "ok", templates: [DEFAULT_CONTENT_TEMPLATE, ...list] }),
    save: async (tpl) => {
      list = [...list.filter((x) => x.id !== tpl.id), tpl];
    },
    remove: async (id) => {
      const before = list.length;
      list = list.filter((x) => x.id !== id);
      return list.length !== before;
    },
    broadcast: (id, action) => broadcasts.push([id, action]),
    newId: vi.fn(() => `tpl-${list.length + 1}`),
    ...overrides,
  };
  return {
    deps,
    actions,
    broadcasts,
    getState: () => state,
    setState: (s: ThemeSettings) => (state = s),
    list: () => list,
  };
}

const file = (name: string, text: string, size = text.length) => ({ name, size, text: async () => text });
const themeFile = JSON.stringify({
  version: 3,
  styleTree: { paragraph: { type: "root", selector: "", label: "", style: { color: "red" } } },
  primaryColor: "#5e81ac",
});

describe("importing a theme file", () => {
  it.each<[string, ReturnType<typeof file>, string]>([
    ["a file above 5 MB", file("big.json", "{}", 5_242_881), 'theme:msg.fileTooLarge {"size":"5.0","max":5}'],
    [
      "text that is not JSON",
      file("x.json", "nope"),
      'theme:msg.importFailed {"reason":"theme:import.invalidJsonFormat"}',
    ],
    [
      "an old version",
      file("x.json", '{"version":1,"styleTree":{}}'),
      'theme:msg.importFailed {"reason":"theme:import.versionLow {\\"version\\":3}"}',
    ],
  ])("refuses %s with its message and saves nothing", async (_name, input, message) => {
    const { deps, list } = setup();
    expect(await importThemeFile(input, deps)).toEqual({ ok: false, message });
    expect(list()).toEqual([]);
  });

  it("a storage failure is reported as such", async () => {
    const { deps } = setup([], { save: async () => Promise.reject(new Error("full")) });
    expect(await importThemeFile(file("a.json", themeFile), deps)).toEqual({
      ok: false,
      message: "theme:msg.storageWriteFailed",
    });
  });

  it("names the template after the file, unique among all, and applies it without overrides", async () => {
    const s = setup();
    s.setState(
      themeReducer(s.getState(), {
        type: "SET_PAGE_BACKGROUND",
        payload: { pageBackground: { backgroundColor: "#111" } },
      }),
    );
    await importThemeFile(file("Ink.JSON", themeFile), s.deps);
    const second = await importThemeFile(file("Ink.JSON", themeFile), s.deps);
    expect(s.list().map((x) => x.name)).toEqual(["Ink", "Ink (2)"]);
    expect(second).toMatchObject({ ok: true, message: 'theme:msg.importedApplied {"name":"Ink (2)"}' });
    expect(s.getState()).toMatchObject({
      activeContentTemplateId: "tpl-2",
      primaryColor: "#5e81ac",
      pageBackground: null,
      pageBackgroundIsUserOverride: false,
    });
    expect(s.broadcasts).toEqual([
      ["tpl-1", "create"],
      ["tpl-2", "create"],
    ]);
  });
});

describe("removing and resetting", () => {
  const own: ContentTemplate = {
    ...DEFAULT_CONTENT_TEMPLATE,
    id: "tpl-own",
    name: "Own",
    isBuiltIn: false,
    primaryColor: "#ff0000",
  };

  it("removing the active template switches to the built-in and keeps the user's own colours", async () => {
    const s = setup([own]);
    s.deps.dispatch({ type: "SET_ACTIVE_CONTENT_TEMPLATE", payload: own.id });
    s.deps.dispatch({ type: "IMPORT_THEME_COLORS", payload: { primaryColor: "#00ff00" } });
    expect(await removeTemplate(own, s.getState(), s.deps)).toEqual({
      ok: true,
      message: 'theme:msg.removed {"name":"Own"}',
    });
    expect(s.getState()).toMatchObject({
      activeContentTemplateId: DEFAULT_CONTENT_TEMPLATE.id,
      primaryColor: "#00ff00",
    });
    expect(s.broadcasts).toEqual([[own.id, "delete"]]);
    expect(await removeTemplate(own, s.getState(), s.deps)).toEqual({
      ok: false,
      message: "theme:msg.removeFailedNotExist",
    });
  });

  it("resetting the colour without a template colour clears them", () => {
    const state = themeReducer(INITIAL_THEME_SETTINGS, {
      type: "IMPORT_THEME_COLORS",
      payload: { primaryColor: "#00ff00" },
    });
    const reset = themeReducer(state, resetThemeColorAction({ ...own, primaryColor: null }));
    expect([reset.primaryColor, reset.palette.length, reset.primaryIsUserOverride]).toEqual([null, 0, false]);
    const back = themeReducer(state, resetThemeColorAction(own));
    expect([back.primaryColor, back.accentSeed, back.primaryIsUserOverride]).toEqual(["#ff0000", null, false]);
  });

  it("the paper switch is relative to the template's own paper", () => {
    const noPaper = paperSwitch(INITIAL_THEME_SETTINGS, own, "light");
    expect(noPaper.on).toBe(false);
    expect(noPaper.toggle(true)).toEqual({ value: DEFAULT_LIGHT_PAPER, isUserOverride: true });
    const tplPaper = { backgroundColor: "#eee" };
    const withPaper = paperSwitch(
      { ...INITIAL_THEME_SETTINGS, pageBackground: { backgroundColor: "rgb(238, 238, 238)" } },
      { ...own, pageBackground: tplPaper },
      "light",
    );
    expect([withPaper.on, withPaper.showReset]).toEqual([true, false]);
    expect(withPaper.toggle(false)).toEqual({ value: null, isUserOverride: true });
  });
});

describe("colours from a picture", () => {
  const pixels = (...colors: Array<[number, number, number, number?]>) =>
    colors.flatMap(([r, g, b, a = 255]) => [r, g, b, a]);

  it("an all-white picture with near-white ignored gives grey alone", () => {
    expect(quantizeColors(pixels(...Array(40).fill([255, 255, 255])), { ...IMAGE_COLOR_DEFAULTS, quality: 1 })).toEqual(
      [{ r: 128, g: 128, b: 128 }],
    );
  });

  it("keeps distinct colours once, merging near ones and skipping transparent pixels", () => {
    const data = pixels(
      ...Array(60).fill([200, 30, 30]),
      ...Array(30).fill([30, 30, 200]),
      ...Array(10).fill([202, 31, 31]),
      ...Array(5).fill([0, 0, 0, 50]),
    );
    const colors = quantizeColors(data, { ...IMAGE_COLOR_DEFAULTS, quality: 1 });
    expect(colors).toHaveLength(2);
    expect(colors.some((c) => c.r > 190 && c.b < 40)).toBe(true);
    expect(colors.some((c) => c.b === 200 && c.r === 30)).toBe(true);
  });

  it("samples a large picture on a canvas whose long side is at most 500", () => {
    expect(sampleSize(4000, 3000, 10)).toEqual({ width: 500, height: 375 });
    expect(sampleSize(4000, 3000, 1).width).toBe(126);
  });

  it("a stored configuration is clamped and its weights made to sum to 1", () => {
    expect(
      normalizeImageColorConfig({ popWeight: 0.3, satWeight: 0.3, colorCount: 40.4, activePreset: "bogus" }),
    ).toMatchObject({
      popWeight: 0.5,
      satWeight: 0.5,
      colorCount: 16,
      activePreset: null,
    });
    expect(normalizeImageColorConfig({ popWeight: 0, satWeight: 0 })).toMatchObject({
      popWeight: 0.65,
      satWeight: 0.35,
    });
  });
});
