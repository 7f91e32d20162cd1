// The page's state of the content theme: the active template, its style
// tree, the theme colour with its seeds and palette, the papers and the grid,
// each background with a flag telling whether the user set it. A reducer
// changes it; the provider persists part of it.
import { hexToOklch, isHexColor, oklchToHex } from "./color";
import type { StyleTree } from "./engine";
import { buildPalette, CALLOUT_TYPES, type CalloutType, type PaletteEntry } from "./palette";
import { sanitizeGridBackground, sanitizePageBackground, type GridBackground, type PageBackground } from "./paper";
import type { ContentTemplate } from "./contentTemplates";

export type CalloutSeeds = Partial<Record<CalloutType, string>>;

/** The colour fields a state, a stored record, a template and an import share. */
export interface ThemeColorFields {
  primaryColor: string | null;
  accentSeed: string | null;
  neutralSeed: string | null;
  alphaSeed: string | null;
  accentHarmonyOffset: number | null;
  calloutSeeds: CalloutSeeds;
}

export interface ThemeBackgroundFields {
  pageBackground: PageBackground | null;
  darkPageBackground: PageBackground | null;
  gridBackground: Partial<GridBackground> | null;
}

export interface OverrideFlags {
  primaryIsUserOverride: boolean;
  pageBackgroundIsUserOverride: boolean;
  darkPageBackgroundIsUserOverride: boolean;
  gridBackgroundIsUserOverride: boolean;
}

export interface ThemeSettings extends ThemeColorFields, ThemeBackgroundFields, OverrideFlags {
  styleTree: StyleTree;
  activeContentTemplateId: string | null;
  palette: PaletteEntry[];
}

export const INITIAL_THEME_SETTINGS: Readonly<ThemeSettings> = Object.freeze({
  styleTree: {},
  activeContentTemplateId: null,
  primaryColor: null,
  primaryIsUserOverride: false,
  accentSeed: null,
  neutralSeed: null,
  alphaSeed: null,
  accentHarmonyOffset: null,
  calloutSeeds: {},
  palette: [],
  pageBackground: null,
  darkPageBackground: null,
  gridBackground: null,
  pageBackgroundIsUserOverride: false,
  darkPageBackgroundIsUserOverride: false,
  gridBackgroundIsUserOverride: false,
});

export interface ThemeColors {
  primaryColor: string;
  accentSeed?: string | null;
  accentHarmonyOffset?: number | null;
  neutralSeed?: string | null;
  alphaSeed?: string | null;
  calloutSeeds?: CalloutSeeds;
}

export interface ApplyTemplatePayload {
  styleTree?: StyleTree;
  colors?: ThemeColors | null;
  pageBackground?: PageBackground | null;
  darkPageBackground?: PageBackground | null;
  gridBackground?: Partial<GridBackground> | null;
}

export type ThemeAction =
  | { type: "APPLY_TEMPLATE"; payload: ApplyTemplatePayload }
  | { type: "SET_ACTIVE_CONTENT_TEMPLATE"; payload: string | null }
  | { type: "SET_PAGE_BACKGROUND"; payload: { pageBackground: PageBackground | null; isUserOverride?: boolean } }
  | { type: "SET_DARK_PAGE_BACKGROUND"; payload: { pageBackground: PageBackground | null; isUserOverride?: boolean } }
  | {
      type: "SET_GRID_BACKGROUND";
      payload: { gridBackground: Partial<GridBackground> | null; isUserOverride?: boolean };
    }
  | { type: "IMPORT_THEME_COLORS"; payload: ThemeColors };

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);
const hexOrNull = (v: unknown): string | null => (isHexColor(v) ? v : null);
const numberOrNull = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);

/** Only the alert types with a hex colour. */
export function validCalloutSeeds(input: unknown): CalloutSeeds {
  const out: CalloutSeeds = {};
  if (!isPlainObject(input)) return out;
  for (const type of CALLOUT_TYPES) if (isHexColor(input[type])) out[type] = input[type] as string;
  return out;
}

/** A copy of a style tree: each node keeps its type, selector, label, a copy of its style, and non-empty children and pseudo-elements. */
export function copyStyleTree(tree: StyleTree): StyleTree {
  const copyNode = (node: StyleTree[string]): StyleTree[string] => {
    const out: StyleTree[string] = {
      type: node.type,
      selector: node.selector,
      label: node.label,
      style: { ...(node.style ?? {}) },
    };
    for (const field of ["children", "pseudo"] as const) {
      const nested = node[field];
      if (isPlainObject(nested) && Object.keys(nested).length) {
        out[field] = Object.fromEntries(Object.entries(nested).map(([k, v]) => [k, copyNode(v)]));
      }
    }
    return out;
  };
  return Object.fromEntries(
    Object.entries(isPlainObject(tree) ? tree : {})
      .filter(([, v]) => isPlainObject(v))
      .map(([k, v]) => [k, copyNode(v)]),
  );
}

function withPalette(state: ThemeSettings): ThemeSettings {
  const palette = state.primaryColor
    ? buildPalette({
        primaryColor: state.primaryColor,
        accentSeed: state.accentSeed,
        neutralSeed: state.neutralSeed,
        alphaSeed: state.alphaSeed,
        calloutSeeds: state.calloutSeeds,
      })
    : [];
  return { ...state, palette };
}

const CLEARED_COLORS = {
  primaryColor: null,
  accentSeed: null,
  neutralSeed: null,
  alphaSeed: null,
  accentHarmonyOffset: null,
  calloutSeeds: {},
  palette: [] as PaletteEntry[],
  primaryIsUserOverride: false,
};

/** The theme colour with its hue turned by `offset` degrees, lightness and chroma kept. */
export function harmonyAccent(primary: string, offset: number): string {
  const { L, C, H } = hexToOklch(primary);
  return oklchToHex(L, C, (((H + offset) % 360) + 360) % 360);
}

export function themeReducer(state: ThemeSettings, action: ThemeAction): ThemeSettings {
  switch (action.type) {
    case "APPLY_TEMPLATE": {
      const p = action.payload;
      let next: ThemeSettings = { ...state };
      if (p.styleTree) next.styleTree = copyStyleTree(p.styleTree);
      if (p.colors === null) next = { ...next, ...CLEARED_COLORS };
      else if (p.colors) {
        next = withPalette({
          ...next,
          primaryColor: p.colors.primaryColor,
          accentSeed: p.colors.accentSeed ?? null,
          neutralSeed: p.colors.neutralSeed ?? null,
          alphaSeed: p.colors.alphaSeed ?? null,
          accentHarmonyOffset: p.colors.accentHarmonyOffset ?? null,
          calloutSeeds: { ...(p.colors.calloutSeeds ?? {}) },
          primaryIsUserOverride: false,
        });
      }
      if ("pageBackground" in p)
        next = { ...next, pageBackground: p.pageBackground ?? null, pageBackgroundIsUserOverride: false };
      if ("darkPageBackground" in p)
        next = { ...next, darkPageBackground: p.darkPageBackground ?? null, darkPageBackgroundIsUserOverride: false };
      if ("gridBackground" in p)
        next = { ...next, gridBackground: p.gridBackground ?? null, gridBackgroundIsUserOverride: false };
      return next;
    }
    case "SET_ACTIVE_CONTENT_TEMPLATE":
      return state.activeContentTemplateId === action.payload
        ? state
        : { ...state, activeContentTemplateId: action.payload };
    case "SET_PAGE_BACKGROUND":
      return {
        ...state,
        pageBackground: action.payload.pageBackground,
        pageBackgroundIsUserOverride: action.payload.isUserOverride ?? true,
      };
    case "SET_DARK_PAGE_BACKGROUND":
      return {
        ...state,
        darkPageBackground: action.payload.pageBackground,
        darkPageBackgroundIsUserOverride: action.payload.isUserOverride ?? true,
      };
    case "SET_GRID_BACKGROUND":
      return {
        ...state,
        gridBackground: action.payload.gridBackground,
        gridBackgroundIsUserOverride: action.payload.isUserOverride ?? true,
      };
    case "IMPORT_THEME_COLORS": {
      const p = action.payload;
      let accentSeed = p.accentSeed ?? null;
      let offset = p.accentHarmonyOffset ?? null;
      if (p.accentSeed == null && p.accentHarmonyOffset == null && state.accentHarmonyOffset !== null) {
        offset = state.accentHarmonyOffset;
        accentSeed = harmonyAccent(p.primaryColor, offset);
      }
      return withPalette({
        ...state,
        primaryColor: p.primaryColor,
        accentSeed,
        accentHarmonyOffset: offset,
        neutralSeed: p.neutralSeed ?? null,
        alphaSeed: p.alphaSeed ?? null,
        calloutSeeds: { ...(p.calloutSeeds ?? {}) },
        primaryIsUserOverride: true,
      });
    }
    default:
      return state;
  }
}

// --- persisted record -----------------------------------------------------

export const THEME_SETTINGS_KEY = "editor-theme-settings";

export interface PersistedThemeSettings extends ThemeColorFields, ThemeBackgroundFields, OverrideFlags {
  contentTemplateId: string | null;
}

export function persistedPart(state: ThemeSettings): PersistedThemeSettings {
  return {
    contentTemplateId: state.activeContentTemplateId,
    primaryColor: state.primaryColor,
    primaryIsUserOverride: state.primaryIsUserOverride,
    accentSeed: state.accentSeed,
    neutralSeed: state.neutralSeed,
    alphaSeed: state.alphaSeed,
    accentHarmonyOffset: state.accentHarmonyOffset,
    calloutSeeds: state.calloutSeeds,
    pageBackground: state.pageBackground,
    darkPageBackground: state.darkPageBackground,
    gridBackground: state.gridBackground,
    pageBackgroundIsUserOverride: state.pageBackgroundIsUserOverride,
    darkPageBackgroundIsUserOverride: state.darkPageBackgroundIsUserOverride,
    gridBackgroundIsUserOverride: state.gridBackgroundIsUserOverride,
  };
}

/** The state from a stored record: every field validated, anything else at its default. */
export function readThemeSettings(text: string | null): ThemeSettings {
  let stored: unknown = null;
  try {
    stored = text === null ? null : JSON.parse(text);
  } catch {
    stored = null;
  }
  if (!isPlainObject(stored)) return { ...INITIAL_THEME_SETTINGS };
  const state: ThemeSettings = {
    ...INITIAL_THEME_SETTINGS,
    activeContentTemplateId: typeof stored.contentTemplateId === "string" ? stored.contentTemplateId : null,
    primaryColor: hexOrNull(stored.primaryColor),
    accentSeed: hexOrNull(stored.accentSeed),
    neutralSeed: hexOrNull(stored.neutralSeed),
    alphaSeed: hexOrNull(stored.alphaSeed),
    accentHarmonyOffset: numberOrNull(stored.accentHarmonyOffset),
    calloutSeeds: validCalloutSeeds(stored.calloutSeeds),
    pageBackground: sanitizePageBackground(stored.pageBackground),
    darkPageBackground: sanitizePageBackground(stored.darkPageBackground),
    gridBackground: sanitizeGridBackground(stored.gridBackground),
    primaryIsUserOverride: stored.primaryIsUserOverride === true,
    pageBackgroundIsUserOverride: stored.pageBackgroundIsUserOverride === true,
    darkPageBackgroundIsUserOverride: stored.darkPageBackgroundIsUserOverride === true,
    gridBackgroundIsUserOverride: stored.gridBackgroundIsUserOverride === true,
  };
  return withPalette(state);
}

// --- templates and the state ----------------------------------------------

export interface TemplateOverrides {
  colors: boolean;
  pageBackground: boolean;
  darkPageBackground: boolean;
  gridBackground: boolean;
}

export const NO_OVERRIDES: Readonly<TemplateOverrides> = Object.freeze({
  colors: false,
  pageBackground: false,
  darkPageBackground: false,
  gridBackground: false,
});

/** A template's colours, only the valid ones, or null when it has no theme colour. */
export function templateColors(template: Partial<ContentTemplate>): ThemeColors | null {
  if (!isHexColor(template.primaryColor)) return null;
  return {
    primaryColor: template.primaryColor,
    accentSeed: hexOrNull(template.accentSeed),
    accentHarmonyOffset: numberOrNull(template.accentHarmonyOffset),
    neutralSeed: hexOrNull(template.neutralSeed),
    alphaSeed: hexOrNull(template.alphaSeed),
    calloutSeeds: validCalloutSeeds(template.calloutSeeds),
  };
}

export function templateOverrides(state: ThemeSettings): TemplateOverrides {
  return {
    colors: state.primaryIsUserOverride,
    pageBackground: state.pageBackgroundIsUserOverride,
    darkPageBackground: state.darkPageBackgroundIsUserOverride,
    gridBackground: state.gridBackgroundIsUserOverride,
  };
}

/** What applying a template changes: everything the user has not overridden. */
export function applyTemplatePayload(
  template: ContentTemplate,
  overrides: TemplateOverrides = NO_OVERRIDES,
): ApplyTemplatePayload {
  const payload: ApplyTemplatePayload = { styleTree: template.styleTree };
  if (!overrides.colors) payload.colors = templateColors(template);
  if (!overrides.pageBackground) payload.pageBackground = sanitizePageBackground(template.pageBackground);
  if (!overrides.darkPageBackground) payload.darkPageBackground = sanitizePageBackground(template.darkPageBackground);
  if (!overrides.gridBackground) payload.gridBackground = sanitizeGridBackground(template.gridBackground);
  return payload;
}

/** The state's backgrounds, each left out when null, for a template being saved. */
export function stateBackgrounds(
  state: ThemeSettings,
): Pick<ContentTemplate, "pageBackground" | "darkPageBackground" | "gridBackground"> {
  const out: Pick<ContentTemplate, "pageBackground" | "darkPageBackground" | "gridBackground"> = {};
  if (state.pageBackground) out.pageBackground = state.pageBackground;
  if (state.darkPageBackground) out.darkPageBackground = state.darkPageBackground;
  if (state.gridBackground) out.gridBackground = state.gridBackground;
  return out;
}

export function pickTemplate<T extends { id: string }>(
  templates: readonly T[],
  id: string | null | undefined,
): T | null {
  return templates.find((t) => t.id === id) ?? templates[0] ?? null;
}
