// What the theme editor's template, colour and background controls do, with
// the store, the channel and the texts passed in. Each operation answers the
// message to show; the state changes go through the theme actions.
import type { Dispatch } from "react";
import {
  newTemplateId,
  parseThemeImport,
  THEME_IMPORT_MAX_BYTES,
  ThemeImportError,
  uniqueTemplateName,
  type ContentTemplate,
} from "../contentTemplates";
import {
  DEFAULT_DARK_PAPER,
  DEFAULT_LIGHT_PAPER,
  GRID_DEFAULTS,
  gridBackgroundKey,
  pageBackgroundKey,
  type GridBackground,
  type PageBackground,
  type PaperMode,
} from "../paper";
import type { TemplatesResult } from "../templateStore";
import type { TemplateSavedAction } from "../templateChannel";
import {
  applyTemplatePayload,
  NO_OVERRIDES,
  stateBackgrounds,
  templateColors,
  templateOverrides,
  type ThemeAction,
  type ThemeSettings,
} from "../themeSettings";

export type Translate = (key: string, values?: Record<string, unknown>) => string;

export type SiderOutcome = { ok: true; message: string; template?: ContentTemplate } | { ok: false; message: string };

export interface SiderDeps {
  t: Translate;
  dispatch: Dispatch<ThemeAction>;
  getAll(): Promise<TemplatesResult<ContentTemplate>>;
  save(template: ContentTemplate): Promise<void>;
  remove(id: string): Promise<boolean>;
  broadcast(templateId: string, action: TemplateSavedAction): void;
  newId?: () => string;
}

/** A template's shown name: a built-in's is a message key. */
export const templateName = (template: Pick<ContentTemplate, "name" | "isBuiltIn">, t: Translate): string =>
  template.isBuiltIn ? t(template.name) : template.name;

/** Makes the template active and applies it without overrides: its colours and backgrounds replace the user's. */
export function chooseTemplate(template: ContentTemplate, deps: Pick<SiderDeps, "dispatch" | "t">): string {
  deps.dispatch({ type: "SET_ACTIVE_CONTENT_TEMPLATE", payload: template.id });
  deps.dispatch({ type: "APPLY_TEMPLATE", payload: applyTemplatePayload(template, NO_OVERRIDES) });
  return deps.t("theme:msg.appliedContent", { name: templateName(template, deps.t) });
}

export async function saveAsTemplate(input: string, state: ThemeSettings, deps: SiderDeps): Promise<SiderOutcome> {
  const name = input.trim() || deps.t("theme:sider.untitledTemplate");
  const template: ContentTemplate = {
    id: (deps.newId ?? newTemplateId)(),
    name,
    description: deps.t("theme:sider.savedByUser", { name }),
    isBuiltIn: false,
    version: 3,
    styleTree: state.styleTree,
    primaryColor: state.primaryColor,
    accentSeed: state.accentSeed,
    neutralSeed: state.neutralSeed,
    alphaSeed: state.alphaSeed,
    accentHarmonyOffset: state.accentHarmonyOffset,
    calloutSeeds: state.calloutSeeds,
    ...stateBackgrounds(state),
  };
  try {
    await deps.save(template);
  } catch {
    return { ok: false, message: deps.t("theme:sider.saveTemplateFailed") };
  }
  deps.dispatch({ type: "SET_ACTIVE_CONTENT_TEMPLATE", payload: template.id });
  deps.broadcast(template.id, "create");
  return { ok: true, message: deps.t("theme:sider.templateSaved", { name }), template };
}

export interface ImportFile {
  name: string;
  size: number;
  text(): Promise<string>;
}

export async function importThemeFile(file: ImportFile, deps: SiderDeps): Promise<SiderOutcome> {
  const { t } = deps;
  if (file.size > THEME_IMPORT_MAX_BYTES) {
    return {
      ok: false,
      message: t("theme:msg.fileTooLarge", {
        size: (file.size / 1_048_576).toFixed(1),
        max: THEME_IMPORT_MAX_BYTES / 1_048_576,
      }),
    };
  }
  let parsed: ReturnType<typeof parseThemeImport>;
  try {
    parsed = parseThemeImport(await file.text(), t);
  } catch (e) {
    const reason = e instanceof ThemeImportError && e.message ? e.message : "";
    return { ok: false, message: reason ? t("theme:msg.importFailed", { reason }) : t("theme:msg.invalidJson") };
  }
  const existing = await deps.getAll();
  const name = uniqueTemplateName(
    file.name.replace(/\.json$/i, ""),
    existing.templates.map((tpl) => tpl.name),
  );
  const template: ContentTemplate = {
    id: (deps.newId ?? newTemplateId)(),
    name,
    description: t("theme:msg.importedFrom", { name: file.name }),
    isBuiltIn: false,
    version: 3,
    styleTree: parsed.styleTree,
  };
  for (const key of ["primaryColor", "accentSeed", "neutralSeed", "alphaSeed", "accentHarmonyOffset"] as const) {
    if (parsed[key] !== null) (template as unknown as Record<string, unknown>)[key] = parsed[key];
  }
  if (Object.keys(parsed.calloutSeeds).length) template.calloutSeeds = parsed.calloutSeeds;
  for (const key of ["pageBackground", "darkPageBackground", "gridBackground"] as const) {
    if (parsed[key]) (template as unknown as Record<string, unknown>)[key] = parsed[key];
  }
  try {
    await deps.save(template);
  } catch {
    return { ok: false, message: t("theme:msg.storageWriteFailed") };
  }
  chooseTemplate(template, deps);
  deps.broadcast(template.id, "create");
  return { ok: true, message: t("theme:msg.importedApplied", { name }), template };
}

/** Removes an own template; an active one gives way to the first built-in, the user's overrides kept. */
export async function removeTemplate(
  template: ContentTemplate,
  state: ThemeSettings,
  deps: SiderDeps,
): Promise<SiderOutcome> {
  let removed: boolean;
  try {
    removed = await deps.remove(template.id);
  } catch {
    return { ok: false, message: deps.t("theme:msg.storageWriteFailed") };
  }
  if (!removed) return { ok: false, message: deps.t("theme:msg.removeFailedNotExist") };
  if (state.activeContentTemplateId === template.id) {
    const all = await deps.getAll();
    const builtin = all.templates.find((tpl) => tpl.isBuiltIn);
    if (builtin) {
      deps.dispatch({ type: "APPLY_TEMPLATE", payload: applyTemplatePayload(builtin, templateOverrides(state)) });
      deps.dispatch({ type: "SET_ACTIVE_CONTENT_TEMPLATE", payload: builtin.id });
    }
  }
  deps.broadcast(template.id, "delete");
  return { ok: true, message: deps.t("theme:msg.removed", { name: template.name }) };
}

/** Back to the active template's colours without its accent seed and offset; cleared when it has none. */
export function resetThemeColorAction(active: ContentTemplate | null): ThemeAction {
  const colors = active ? templateColors(active) : null;
  return {
    type: "APPLY_TEMPLATE",
    payload: { colors: colors ? { ...colors, accentSeed: null, accentHarmonyOffset: null } : null },
  };
}

// --- paper and grid switches ------------------------------------------------

export interface LayerRules<T> {
  current: T | null;
  fromTemplate: T | null;
  fallback: T;
  key(value: T | null): string;
  isOn(value: T | null): boolean;
}

export interface LayerSwitch<T> {
  on: boolean;
  /** The value and whether it counts as the user's, for the switch turned to `on`. */
  toggle(on: boolean): { value: T | null; isUserOverride: boolean };
  showReset: boolean;
  reset(): { value: T; isUserOverride: boolean };
}

/** The on/off switch and reset button of a paper or grid, relative to the active template's own. */
export function layerSwitch<T>(rules: LayerRules<T>): LayerSwitch<T> {
  const defaultValue = rules.fromTemplate ?? rules.fallback;
  const on = rules.isOn(rules.current);
  return {
    on,
    toggle: (next) =>
      next
        ? { value: defaultValue, isUserOverride: !rules.fromTemplate }
        : { value: null, isUserOverride: !!rules.fromTemplate },
    showReset: on && rules.key(rules.current) !== rules.key(defaultValue),
    reset: () => ({ value: defaultValue, isUserOverride: !rules.fromTemplate }),
  };
}

const paperIsOn = (p: PageBackground | null) =>
  !!p &&
  (!!p.backgroundColor || !!p.backgroundImage || (!!p.backgroundGradientType && p.backgroundGradientType !== "none"));

export function paperSwitch(
  state: ThemeSettings,
  active: ContentTemplate | null,
  mode: PaperMode,
): LayerSwitch<PageBackground> {
  const dark = mode === "dark";
  return layerSwitch<PageBackground>({
    current: dark ? state.darkPageBackground : state.pageBackground,
    fromTemplate: (dark ? active?.darkPageBackground : active?.pageBackground) ?? null,
    fallback: dark ? DEFAULT_DARK_PAPER : DEFAULT_LIGHT_PAPER,
    key: pageBackgroundKey,
    isOn: paperIsOn,
  });
}

export function gridSwitch(state: ThemeSettings, active: ContentTemplate | null): LayerSwitch<Partial<GridBackground>> {
  return layerSwitch<Partial<GridBackground>>({
    current: state.gridBackground,
    fromTemplate: active?.gridBackground ?? null,
    fallback: GRID_DEFAULTS,
    key: gridBackgroundKey,
    isOn: (g) => !!g,
  });
}

export const paperAction = (mode: PaperMode, value: PageBackground | null, isUserOverride = true): ThemeAction =>
  mode === "dark"
    ? { type: "SET_DARK_PAGE_BACKGROUND", payload: { pageBackground: value, isUserOverride } }
    : { type: "SET_PAGE_BACKGROUND", payload: { pageBackground: value, isUserOverride } };
