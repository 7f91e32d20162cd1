// The layout state of an editor window and the rules that turn it into what
// is visible: which panels show, what zen mode hides, the tables of left and
// right tabs, activity groups and panel toggles. Pure: the hook in
// layoutState.ts keeps the state and stores it.
import type { FeatureId } from "../../ui/platform/featurePolicy";

export const PANEL_STATE_KEY = "rvmd-panel-state";

export type LeftTab = "workspace" | "documents" | "search" | "outline" | "cheatsheet" | "shortcuts";
export type ActivityGroupId = "explorer" | "search" | "outline" | "help";
export type RightTab = "theme" | "frontmatter" | "writingAid" | "resourceInfo";

export interface LeftTabEntry {
  tab: LeftTab;
  labelKey: string;
  feature?: FeatureId;
}

export interface ActivityGroup {
  id: ActivityGroupId;
  labelKey: string;
  tabs: readonly LeftTab[];
  feature?: FeatureId;
  dividerBefore?: boolean;
}

export interface RightTabEntry {
  tab: RightTab;
  labelKey: string;
  menuLabelKey?: string;
  feature?: FeatureId;
  /** Shown only while a resource tab is active, never stored. */
  contextOnly?: boolean;
}

// The entries marked with the file-system feature are the desktop-only ones.
export const LEFT_SIDER_TABS: readonly LeftTabEntry[] = [
  { tab: "workspace", labelKey: "layout:sider.tabs.workspace", feature: "doc.realFile" },
  { tab: "documents", labelKey: "layout:sider.tabs.documents" },
  { tab: "search", labelKey: "layout:sider.tabs.search", feature: "doc.realFile" },
  { tab: "outline", labelKey: "layout:sider.tabs.outline" },
  { tab: "cheatsheet", labelKey: "layout:sider.tabs.cheatsheet" },
  { tab: "shortcuts", labelKey: "layout:sider.tabs.shortcuts" },
];

export const ACTIVITY_GROUPS: readonly ActivityGroup[] = [
  { id: "explorer", labelKey: "layout:activityBar.explorer", tabs: ["workspace", "documents"] },
  { id: "search", labelKey: "layout:activityBar.search", tabs: ["search"], feature: "doc.realFile" },
  { id: "outline", labelKey: "layout:activityBar.outline", tabs: ["outline"], dividerBefore: true },
  { id: "help", labelKey: "layout:activityBar.help", tabs: ["cheatsheet", "shortcuts"] },
];

export const RIGHT_SIDER_TABS: readonly RightTabEntry[] = [
  { tab: "theme", labelKey: "layout:sider.tabs.theme" },
  { tab: "frontmatter", labelKey: "layout:sider.tabs.frontmatter" },
  { tab: "writingAid", labelKey: "layout:sider.tabs.writingAid", menuLabelKey: "layout:menu.writingAidSettings" },
  { tab: "resourceInfo", labelKey: "layout:sider.tabs.resourceInfo", feature: "doc.realFile", contextOnly: true },
];
/** A right tab that may be stored: every one except the context-only resource information. */
export type StoredRightTab = Exclude<RightTab, "resourceInfo">;

export const PANEL_TOGGLES = [
  { key: "topBar", labelKey: "layout:contextMenu.menuBar" },
  { key: "leftSider", labelKey: "layout:statusBar.toggleLeftSider" },
  { key: "rightSider", labelKey: "layout:statusBar.toggleRightSider" },
  { key: "toolbar", labelKey: "layout:statusBar.toggleToolbar" },
  { key: "tabBar", labelKey: "layout:contextMenu.tabBar" },
] as const;

export type PanelKey = (typeof PANEL_TOGGLES)[number]["key"];

export const LEFT_TAB_MENU_PREFIX = "left-tab-";
export const RIGHT_TAB_MENU_PREFIX = "right-tab-";

/** Width limits of the left panel, in pixels. */
export const SIDER_WIDTH = { default: 340, min: 180, max: 500 } as const;
export const RIGHT_SIDER_WIDTH = 360;

export interface PanelState {
  collapsed: boolean;
  themeSiderVisible: boolean;
  toolbarVisible: boolean;
  topBarVisible: boolean;
  tabBarVisible: boolean;
  zenMode: boolean;
  leftTab: LeftTab;
  rightTab: StoredRightTab;
  /** The left panel's width, kept so that a window reopens with the width it had. */
  siderWidth: number;
}

export const DEFAULT_PANEL_STATE: Readonly<PanelState> = Object.freeze({
  collapsed: false,
  themeSiderVisible: false,
  toolbarVisible: true,
  topBarVisible: true,
  tabBarVisible: true,
  zenMode: false,
  leftTab: "documents",
  rightTab: "theme",
  siderWidth: SIDER_WIDTH.default,
});

export type ZenChoice = "show" | "hide" | "follow";

export interface ZenPreferences {
  leftSider: ZenChoice | string;
  topBar: ZenChoice | string;
  toolbar: ZenChoice | string;
  rightSider: ZenChoice | string;
  tabBar: ZenChoice | string;
  fullscreen: boolean;
}

export const DEFAULT_ZEN_PREFERENCES: Readonly<ZenPreferences> = Object.freeze({
  leftSider: "hide",
  topBar: "hide",
  toolbar: "follow",
  rightSider: "hide",
  tabBar: "hide",
  fullscreen: false,
});

export interface LayoutVisibility {
  topBar: boolean;
  leftSider: boolean;
  rightSider: boolean;
  toolbar: boolean;
  statusBar: boolean;
  tabBar: boolean;
  zenMode: boolean;
}

const BOOLEAN_KEYS = [
  "collapsed",
  "themeSiderVisible",
  "toolbarVisible",
  "topBarVisible",
  "tabBarVisible",
  "zenMode",
] as const;

export function isLeftTab(value: unknown): value is LeftTab {
  return LEFT_SIDER_TABS.some((t) => t.tab === value);
}

export function isStoredRightTab(value: unknown): value is StoredRightTab {
  return RIGHT_SIDER_TABS.some((t) => t.tab === value && !t.contextOnly);
}

export function clampSiderWidth(width: number, min: number = SIDER_WIDTH.min, max: number = SIDER_WIDTH.max): number {
  return Math.min(max, Math.max(min, width));
}

/**
 * The stored layout, key by key over the defaults: a key is taken only when
 * its value is of the right kind, so one wrong value never discards the rest.
 * Text that is not JSON, or not an object, gives the defaults.
 */
export function parsePanelState(text: string | null | undefined): PanelState {
  const state: PanelState = { ...DEFAULT_PANEL_STATE };
  if (!text) return state;
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return state;
  }
  if (raw === null || typeof raw !== "object" || Array.isArray(raw)) return state;
  const stored = raw as Record<string, unknown>;
  for (const key of BOOLEAN_KEYS) if (typeof stored[key] === "boolean") state[key] = stored[key];
  if (isLeftTab(stored.leftTab)) state.leftTab = stored.leftTab;
  if (isStoredRightTab(stored.rightTab)) state.rightTab = stored.rightTab;
  if (typeof stored.siderWidth === "number" && Number.isFinite(stored.siderWidth))
    state.siderWidth = clampSiderWidth(Math.round(stored.siderWidth));
  return state;
}

export function serializePanelState(state: PanelState): string {
  return JSON.stringify(state);
}

/** The zen preference record as known, with every key of the defaults. */
export function normalizeZenPreferences(record: Partial<ZenPreferences> | null | undefined): ZenPreferences {
  return { ...DEFAULT_ZEN_PREFERENCES, ...(record ?? {}) };
}

export function sameZenPreferences(a: ZenPreferences, b: ZenPreferences): boolean {
  return (Object.keys(DEFAULT_ZEN_PREFERENCES) as Array<keyof ZenPreferences>).every((k) => a[k] === b[k]);
}

type VisibilityKey = "topBar" | "leftSider" | "rightSider" | "toolbar" | "tabBar";

function normalVisibility(state: PanelState, key: VisibilityKey): boolean {
  switch (key) {
    case "topBar":
      return state.topBarVisible;
    case "leftSider":
      return !state.collapsed;
    case "rightSider":
      return state.themeSiderVisible;
    case "toolbar":
      return state.toolbarVisible;
    case "tabBar":
      return state.tabBarVisible;
  }
}

/** In zen mode "show" and "hide" decide; "follow" (and anything else) keeps the normal field. */
function zenVisibility(state: PanelState, zen: ZenPreferences, key: VisibilityKey): boolean {
  const choice = zen[key];
  if (choice === "show") return true;
  if (choice === "hide") return false;
  return normalVisibility(state, key);
}

export function deriveVisibility(state: PanelState, zen: ZenPreferences): LayoutVisibility {
  const of = (key: VisibilityKey) => (state.zenMode ? zenVisibility(state, zen, key) : normalVisibility(state, key));
  return {
    topBar: of("topBar"),
    leftSider: of("leftSider"),
    rightSider: of("rightSider"),
    toolbar: of("toolbar"),
    statusBar: true,
    tabBar: of("tabBar"),
    zenMode: state.zenMode,
  };
}

function fieldChange(key: PanelKey, visible: boolean): Partial<PanelState> {
  switch (key) {
    case "topBar":
      return { topBarVisible: visible };
    case "leftSider":
      return { collapsed: !visible };
    case "rightSider":
      return { themeSiderVisible: visible };
    case "toolbar":
      return { toolbarVisible: visible };
    case "tabBar":
      return { tabBarVisible: visible };
  }
}

/** The zen record to store when a panel is shown or hidden in zen mode, or null when it stays. */
export function zenPreferenceUpdate(zen: ZenPreferences, key: PanelKey, visible: boolean): ZenPreferences | null {
  const wanted: ZenChoice = visible ? "show" : "hide";
  const current = zen[key];
  if (current === "follow" || current === wanted) return null;
  return { ...zen, [key]: wanted };
}

export interface PanelToggle {
  /** The new visibility of the panel. */
  visible: boolean;
  patch: Partial<PanelState>;
  /** The zen preferences to store, when they change. */
  zen: ZenPreferences | null;
}

/**
 * Toggling a panel. Outside zen mode the field flips. In zen mode the panel's
 * visible state flips: the toolbar and the right panel keep zen mode and
 * remember the choice in the zen preferences; the others leave zen mode.
 */
export function togglePanel(state: PanelState, zen: ZenPreferences, key: PanelKey): PanelToggle {
  if (!state.zenMode) {
    const visible = !normalVisibility(state, key);
    return { visible, patch: fieldChange(key, visible), zen: null };
  }
  const visible = !zenVisibility(state, zen, key);
  if (key === "toolbar" || key === "rightSider") {
    return { visible, patch: fieldChange(key, visible), zen: zenPreferenceUpdate(zen, key, visible) };
  }
  return { visible, patch: { ...fieldChange(key, visible), zenMode: false }, zen: null };
}

/** The activity group a left tab belongs to: the first that lists it, else "explorer". */
export function groupOfTab(tab: LeftTab): ActivityGroupId {
  return ACTIVITY_GROUPS.find((g) => g.tabs.includes(tab))?.id ?? "explorer";
}

export function groupTabs(group: ActivityGroupId): readonly LeftTab[] {
  return ACTIVITY_GROUPS.find((g) => g.id === group)?.tabs ?? [];
}

/** The tab a group last showed when it is still one of its tabs, else the group's first tab. */
export function rememberedTabOf(remembered: ReadonlyMap<ActivityGroupId, LeftTab>, group: ActivityGroupId): LeftTab {
  const tabs = groupTabs(group);
  const last = remembered.get(group);
  return last !== undefined && tabs.includes(last) ? last : (tabs[0] ?? "documents");
}

/** The right tab shown: resource information while a resource is active, never otherwise. */
export function effectiveRightTab(rightTab: RightTab, activeResourcePath: string | null): RightTab {
  if (activeResourcePath !== null) return "resourceInfo";
  return rightTab === "resourceInfo" ? "theme" : rightTab;
}

export function rightTabsToOffer(resourceActive: boolean): RightTab[] {
  return RIGHT_SIDER_TABS.filter((t) => (resourceActive ? t.tab === "resourceInfo" : t.tab !== "resourceInfo")).map(
    (t) => t.tab,
  );
}

export function isRightPanelShown(mainView: string, visibility: LayoutVisibility): boolean {
  return mainView === "editor" && visibility.rightSider;
}

/** The left panel folds away when the window gets narrow, unless zen mode already decides. */
export function collapsesAtBreakpoint(broken: boolean, visibility: LayoutVisibility): boolean {
  return broken && !visibility.zenMode && visibility.leftSider;
}
