import { describe, expect, it } from "vitest";
import {
  DEFAULT_PANEL_STATE,
  DEFAULT_ZEN_PREFERENCES,
  deriveVisibility,
  effectiveRightTab,
  groupOfTab,
  parsePanelState,
  rememberedTabOf,
  rightTabsToOffer,
  togglePanel,
  type PanelState,
  type ZenPreferences,
} from "./panelState";

const state = (over: Partial<PanelState> = {}): PanelState => ({ ...DEFAULT_PANEL_STATE, ...over });
const zen = (over: Partial<ZenPreferences> = {}): ZenPreferences => ({ ...DEFAULT_ZEN_PREFERENCES, ...over });

describe("stored layout", () => {
  it.each([
    ["nothing stored", null, {}],
    ["text that is not JSON", "{not json", {}],
    ["a JSON array", "[1,2]", {}],
    ["a JSON string", '"collapsed"', {}],
    [
      "every key",
      '{"collapsed":true,"themeSiderVisible":true,"toolbarVisible":false,"topBarVisible":false,"tabBarVisible":false,"zenMode":true,"leftTab":"outline","rightTab":"writingAid","siderWidth":420}',
      {
        collapsed: true,
        themeSiderVisible: true,
        toolbarVisible: false,
        topBarVisible: false,
        tabBarVisible: false,
        zenMode: true,
        leftTab: "outline",
        rightTab: "writingAid",
        siderWidth: 420,
      },
    ],
    ["an unknown left tab", '{"leftTab":"settings","collapsed":true}', { collapsed: true }],
    ["the context-only right tab", '{"rightTab":"resourceInfo","topBarVisible":false}', { topBarVisible: false }],
    ["a boolean as text", '{"zenMode":"yes","tabBarVisible":false}', { tabBarVisible: false }],
    ["a width beyond the limits", '{"siderWidth":9000}', { siderWidth: 500 }],
    ["a width below the limits", '{"siderWidth":12.4}', { siderWidth: 180 }],
    ["a width that is no number", '{"siderWidth":"wide","leftTab":"search"}', { leftTab: "search" }],
    ["unknown keys", '{"legacy":1,"toolbarVisible":false}', { toolbarVisible: false }],
  ] as const)("%s", (_name, text, expected) => {
    expect(parsePanelState(text)).toEqual({ ...DEFAULT_PANEL_STATE, ...expected });
  });
});

describe("visibility", () => {
  it("outside zen mode follows the fields; the status bar always shows", () => {
    expect(deriveVisibility(state({ collapsed: true, themeSiderVisible: true, toolbarVisible: false }), zen())).toEqual(
      {
        topBar: true,
        leftSider: false,
        rightSider: true,
        toolbar: false,
        statusBar: true,
        tabBar: true,
        zenMode: false,
      },
    );
  });

  it.each([
    ["show", true, true],
    ["show", false, true],
    ["hide", true, false],
    ["hide", false, false],
    ["follow", true, true],
    ["follow", false, false],
    ["anything else", false, false],
  ])("in zen mode %s with the normal field %j shows %j", (choice, field, visible) => {
    const shown = deriveVisibility(
      state({
        zenMode: true,
        topBarVisible: field,
        collapsed: !field,
        themeSiderVisible: field,
        toolbarVisible: field,
        tabBarVisible: field,
      }),
      zen({ topBar: choice, leftSider: choice, rightSider: choice, toolbar: choice, tabBar: choice }),
    );
    expect([shown.topBar, shown.leftSider, shown.rightSider, shown.toolbar, shown.tabBar]).toEqual(
      Array(5).fill(visible),
    );
    expect(shown.zenMode).toBe(true);
  });
});

describe("toggling panels", () => {
  it("outside zen mode flips the field and stores no zen choice", () => {
    expect(togglePanel(state(), zen(), "leftSider")).toEqual({ visible: false, patch: { collapsed: true }, zen: null });
    expect(togglePanel(state({ themeSiderVisible: false }), zen(), "rightSider")).toEqual({
      visible: true,
      patch: { themeSiderVisible: true },
      zen: null,
    });
  });

  it("in zen mode the right panel shows, zen mode stays and the choice is remembered as shown", () => {
    const change = togglePanel(state({ zenMode: true }), zen(), "rightSider");
    expect(change).toEqual({ visible: true, patch: { themeSiderVisible: true }, zen: zen({ rightSider: "show" }) });
  });

  it("in zen mode a toolbar that follows flips its field and keeps following", () => {
    expect(togglePanel(state({ zenMode: true, toolbarVisible: true }), zen(), "toolbar")).toEqual({
      visible: false,
      patch: { toolbarVisible: false },
      zen: null,
    });
  });

  it.each(["leftSider", "topBar", "tabBar"] as const)("in zen mode showing %s leaves zen mode", (key) => {
    const change = togglePanel(state({ zenMode: true }), zen(), key);
    expect(change.visible).toBe(true);
    expect(change.patch.zenMode).toBe(false);
    expect(change.zen).toBeNull();
    expect(deriveVisibility({ ...state({ zenMode: true }), ...change.patch }, zen())[key]).toBe(true);
  });
});

describe("tabs and groups", () => {
  it("a tab belongs to the first group that lists it; a remembered tab counts only inside its group", () => {
    expect(groupOfTab("documents")).toBe("explorer");
    expect(groupOfTab("shortcuts")).toBe("help");
    const remembered = new Map([
      ["help", "shortcuts"],
      ["explorer", "outline"],
    ] as const);
    expect(rememberedTabOf(remembered, "help")).toBe("shortcuts");
    expect(rememberedTabOf(remembered, "explorer")).toBe("workspace");
    expect(rememberedTabOf(new Map(), "search")).toBe("search");
  });

  it("while a resource is active the right panel offers only its information; afterwards the previous tab returns", () => {
    expect(rightTabsToOffer(true)).toEqual(["resourceInfo"]);
    expect(rightTabsToOffer(false)).toEqual(["theme", "frontmatter", "writingAid"]);
    expect(effectiveRightTab("writingAid", "/w/a.png")).toBe("resourceInfo");
    expect(effectiveRightTab("writingAid", null)).toBe("writingAid");
    expect(effectiveRightTab("resourceInfo", null)).toBe("theme");
  });
});
