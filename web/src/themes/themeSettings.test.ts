import { describe, expect, it } from "vitest";
import { createPageStorage } from "../preferences/pageStorage";
import { MemoryStorage } from "../preferences/testing/memoryStorage";
import { hexToOklch } from "./color";
import {
  DEFAULT_CONTENT_TEMPLATE,
  isValidStyleTree,
  parseThemeImport,
  uniqueTemplateName,
  type ContentTemplate,
} from "./contentTemplates";
import { generateThemeCss } from "./engine";
import { buildPalette, paletteCss } from "./palette";
import { createTemplateStore, TemplateStoreUnavailableError } from "./templateStore";
import {
  applyTemplatePayload,
  INITIAL_THEME_SETTINGS,
  readThemeSettings,
  templateOverrides,
  themeReducer,
  type ThemeSettings,
} from "./themeSettings";
import zhTheme from "../i18n/locales/zh-CN/theme";

/** The reference texts, so refusals are checked as the user reads them. */
function zh(key: string, values: Record<string, unknown> = {}): string {
  const path = key.replace(/^theme:/, "").split(".");
  const text = path.reduce<unknown>((node, part) => (node as Record<string, unknown>)[part], zhTheme) as string;
  return text.replace(/\{\{(\w+)\}\}/g, (_m, name: string) => String(values[name]));
}

const label = (key: string) => key;

describe("palette", () => {
  it("has 125 entries in order and writes one variable line each", () => {
    const palette = buildPalette({ primaryColor: "#2bae85" }, label);
    expect(palette).toHaveLength(125);
    const ids = palette.map((e) => e.id);
    expect(ids.slice(0, 2)).toEqual(["primary-25", "primary-50"]);
    expect(ids[13]).toBe("alpha-0");
    expect(palette[13]!.value).toBe("#ffffff");
    expect(palette[14]).toEqual({
      id: "alpha-1",
      name: "1custom-theme:palette.suffixAlpha",
      value: "rgba(43,174,133,0.02)",
    });
    expect(ids.slice(50, 60)).toEqual([
      "text-1",
      "text-2",
      "text-3",
      "text-4",
      "text-5",
      "fill-1",
      "fill-2",
      "fill-3",
      "fill-4",
      "fill-5",
    ]);
    expect(ids.at(-1)).toBe("caution-975");
    const css = paletteCss(palette);
    expect(css.startsWith(":root {\n  --c-primary-25: ")).toBe(true);
    expect(css.endsWith(";\n}\n")).toBe(true);
    expect(css.split("\n").filter((l) => l.startsWith("  --c-"))).toHaveLength(125);
  });

  it("derives the accent from the opposite hue unless seeded", () => {
    const accent = (p: ReturnType<typeof buildPalette>) => p.find((e) => e.id === "accent-500")!.value;
    const primaryHue = hexToOklch(buildPalette({ primaryColor: "#2bae85" }, label)[6]!.value).H;
    const accentHue = hexToOklch(accent(buildPalette({ primaryColor: "#2bae85" }, label))).H;
    expect(Math.abs(((((accentHue - primaryHue) % 360) + 360) % 360) - 180)).toBeLessThan(12);
    expect(accent(buildPalette({ primaryColor: "#2bae85", accentSeed: "#ff0000" }, label))).not.toBe(
      accent(buildPalette({ primaryColor: "#2bae85" }, label)),
    );
  });
});

describe("theme settings state", () => {
  const template = (over: Partial<ContentTemplate> = {}): ContentTemplate => ({
    ...DEFAULT_CONTENT_TEMPLATE,
    id: "tpl-x",
    isBuiltIn: false,
    ...over,
  });

  it("reads a stored record field by field, dropping what is not valid", () => {
    const state = readThemeSettings(
      JSON.stringify({
        contentTemplateId: "tpl-1",
        primaryColor: "red",
        accentSeed: "#abc",
        calloutSeeds: { note: "#123456", tip: "blue" },
        gridBackground: { cell: 300, lineStyle: "wavy" },
        primaryIsUserOverride: "yes",
        gridBackgroundIsUserOverride: true,
      }),
    );
    expect(state.activeContentTemplateId).toBe("tpl-1");
    expect(state.primaryColor).toBeNull();
    expect(state.palette).toEqual([]);
    expect(state.accentSeed).toBe("#abc");
    expect(state.calloutSeeds).toEqual({ note: "#123456" });
    expect(state.gridBackground).toEqual({ cell: 200 });
    expect([state.primaryIsUserOverride, state.gridBackgroundIsUserOverride]).toEqual([false, true]);
    expect(readThemeSettings("{not json")).toEqual(INITIAL_THEME_SETTINGS);
  });

  it("a template without a theme colour clears the palette unless the user chose the colours", () => {
    const colored = themeReducer(INITIAL_THEME_SETTINGS, {
      type: "IMPORT_THEME_COLORS",
      payload: { primaryColor: "#5e81ac" },
    });
    expect(colored.palette).toHaveLength(125);
    const plain = template({ primaryColor: null });
    const kept = themeReducer(colored, {
      type: "APPLY_TEMPLATE",
      payload: applyTemplatePayload(plain, templateOverrides(colored)),
    });
    expect(kept.primaryColor).toBe("#5e81ac");
    const notOverridden = { ...colored, primaryIsUserOverride: false };
    const cleared = themeReducer(notOverridden, {
      type: "APPLY_TEMPLATE",
      payload: applyTemplatePayload(plain, templateOverrides(notOverridden)),
    });
    expect([cleared.primaryColor, cleared.palette.length]).toEqual([null, 0]);
  });

  it("with a harmony offset, a new theme colour turns the accent by it", () => {
    const state: ThemeSettings = { ...INITIAL_THEME_SETTINGS, accentHarmonyOffset: 30 };
    const next = themeReducer(state, { type: "IMPORT_THEME_COLORS", payload: { primaryColor: "#2bae85" } });
    expect(next.accentHarmonyOffset).toBe(30);
    expect(hexToOklch(next.accentSeed!).H).toBeCloseTo((hexToOklch("#2bae85").H + 30) % 360, 0);
    expect(next.primaryIsUserOverride).toBe(true);
  });

  it("applying a template copies its tree and takes backgrounds the user did not set", () => {
    const paper = { backgroundColor: "#fff" };
    const withPaper = themeReducer(INITIAL_THEME_SETTINGS, {
      type: "SET_PAGE_BACKGROUND",
      payload: { pageBackground: paper },
    });
    expect(withPaper.pageBackgroundIsUserOverride).toBe(true);
    const tpl = template({ pageBackground: { backgroundColor: "#000" }, gridBackground: { pattern: "dot" } });
    const applied = themeReducer(withPaper, {
      type: "APPLY_TEMPLATE",
      payload: applyTemplatePayload(tpl, templateOverrides(withPaper)),
    });
    expect(applied.pageBackground).toBe(paper);
    expect(applied.gridBackground).toEqual({ pattern: "dot" });
    expect(applied.styleTree).not.toBe(tpl.styleTree);
    expect(generateThemeCss(applied.styleTree)).toBe(generateThemeCss(tpl.styleTree));
  });
});

describe("template store", () => {
  const setup = (text?: string) => {
    const memory = new MemoryStorage();
    if (text !== undefined) memory.setItem("templates-test", text);
    const storage = createPageStorage(() => memory);
    const store = createTemplateStore<{ id: string; name?: string }>({
      key: "templates-test",
      builtins: [{ id: "builtin" }],
      storage,
    });
    return { memory, store };
  };

  it.each<[string, string]>([
    ["an object instead of an array", '{"id":"a"}'],
    ["an element without a text id", '[{"id":1}]'],
    ["text that is not JSON", "[{"],
  ])("a stored list that is %s is corrupt: built-ins only, and saving refuses", async (_name, text) => {
    const { store } = setup(text);
    expect(await store.getAllResult()).toEqual({
      status: "unavailable",
      templates: [{ id: "builtin" }],
      reason: "corrupt",
    });
    await expect(store.save({ id: "x" })).rejects.toThrow(new TemplateStoreUnavailableError("corrupt"));
  });

  it("unreadable storage answers read-failed", async () => {
    const { memory, store } = setup();
    memory.failWith = new Error("denied");
    expect(await store.getAllResult()).toMatchObject({ status: "unavailable", reason: "read-failed" });
  });

  it("a save that meets an invalidation fails as stale and writes nothing", async () => {
    const { memory, store } = setup("[]");
    const saving = store.save({ id: "x" });
    store.invalidate();
    await expect(saving).rejects.toMatchObject({ reason: "stale", message: "template store unavailable: stale" });
    expect(memory.getItem("templates-test")).toBe("[]");
  });

  it("replaces a template with the same id in place, and removes only what exists", async () => {
    const { store } = setup('[{"id":"a","name":"1"},{"id":"b"}]');
    await store.save({ id: "a", name: "2" });
    await store.save({ id: "c" });
    expect((await store.getAll()).map((t) => t.name ?? t.id)).toEqual(["builtin", "2", "b", "c"]);
    expect(await store.remove("zzz")).toBe(false);
    expect(await store.remove("b")).toBe(true);
    expect((await store.getAll()).map((t) => t.id)).toEqual(["builtin", "a", "c"]);
  });
});

describe("theme import", () => {
  const nested = (levels: number): Record<string, unknown> => {
    let node: Record<string, unknown> = { type: "child", selector: "p", label: "" };
    for (let i = 1; i < levels - 1; i++) node = { type: "child", selector: "p", label: "", children: { p: node } };
    return { page: { type: "root", selector: "", label: "", children: { p: node } } };
  };

  it.each<[string, string, string]>([
    ["not JSON", "{", zh("theme:import.invalidJsonFormat")],
    ["a version below 3", '{"version":2,"styleTree":{}}', zh("theme:import.versionLow", { version: 3 })],
    ["no version", '{"styleTree":{}}', zh("theme:import.versionLow", { version: 3 })],
    ["a tree that is an array", '{"version":3,"styleTree":[]}', zh("theme:import.styleTreeNotObject")],
    [
      "a node of unknown type",
      '{"version":3,"styleTree":{"page":{"type":"x","selector":"","label":""}}}',
      zh("theme:import.styleTreeInvalid"),
    ],
    [
      "a child selector that breaks out of its rule",
      '{"version":3,"styleTree":{"page":{"type":"root","selector":"","label":"","children":{"p} body{color:red":{"type":"child","selector":"p","label":""}}}}}',
      zh("theme:import.styleTreeInvalid"),
    ],
    ["eight levels", JSON.stringify({ version: 3, styleTree: nested(8) }), zh("theme:import.styleTreeInvalid")],
  ])("refuses %s with its text", (_name, text, message) => {
    expect(() => parseThemeImport(text, zh)).toThrow(message);
  });

  it("accepts seven levels and an empty tree, keeping only hex colours and valid backgrounds", () => {
    expect(isValidStyleTree(nested(7))).toBe(true);
    const parsed = parseThemeImport(
      JSON.stringify({
        version: 3,
        styleTree: {},
        primaryColor: "#12345678",
        accentSeed: "#abc",
        calloutSeeds: { note: "url(javascript:x)", tip: "#010203" },
        pageBackground: { backgroundColor: "", backgroundImage: "a.png" },
        gridBackground: { lineStyle: "wavy" },
      }),
      zh,
    );
    expect(parsed).toMatchObject({
      styleTree: {},
      primaryColor: null,
      accentSeed: "#abc",
      calloutSeeds: { tip: "#010203" },
      pageBackground: { backgroundImage: "a.png" },
      gridBackground: null,
    });
  });

  it("names are made unique with the first free number from 2", () => {
    expect(uniqueTemplateName("Mine", ["Mine", "Mine (2)"])).toBe("Mine (3)");
    expect(uniqueTemplateName("Other", ["Mine"])).toBe("Other");
  });
});
