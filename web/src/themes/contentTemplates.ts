// Content templates: the built-in one and the user's own, kept in page
// storage; saving and removing tell the other windows. Also the checks an
// imported theme file goes through before any of it is used.
import { translate } from "../i18n";
import { pageStorage } from "../preferences/pageStorage";
import { announceStateChange } from "../state/stateSync";
import { DEFAULT_STYLE_TREE } from "./builtinContentTheme";
import { isHexColor } from "./color";
import { isSafeSelector, type StyleTree } from "./engine";
import { sanitizeGridBackground, sanitizePageBackground, type GridBackground, type PageBackground } from "./paper";
import { createTemplateStore } from "./templateStore";
import {
  validCalloutSeeds,
  type CalloutSeeds,
  type ThemeBackgroundFields,
  type ThemeColorFields,
} from "./themeSettings";

export interface ContentTemplate {
  id: string;
  /** For a built-in: a message key. */
  name: string;
  description?: string;
  isBuiltIn: boolean;
  version: number;
  primaryColor?: string | null;
  accentSeed?: string | null;
  accentHarmonyOffset?: number | null;
  neutralSeed?: string | null;
  alphaSeed?: string | null;
  calloutSeeds?: CalloutSeeds;
  pageBackground?: PageBackground | null;
  darkPageBackground?: PageBackground | null;
  gridBackground?: Partial<GridBackground> | null;
  styleTree: StyleTree;
}

export const CONTENT_TEMPLATES_KEY = "templates-content";
export const DEFAULT_CONTENT_TEMPLATE_ID = "content-theme-default";

export const DEFAULT_CONTENT_TEMPLATE: ContentTemplate = {
  id: DEFAULT_CONTENT_TEMPLATE_ID,
  name: "theme:builtins.themeDefault.name",
  description: "theme:builtins.themeDefault.description",
  isBuiltIn: true,
  version: 3,
  primaryColor: "#2bae85",
  accentHarmonyOffset: null,
  styleTree: DEFAULT_STYLE_TREE,
};

export const contentTemplateStore = createTemplateStore<ContentTemplate>({
  key: CONTENT_TEMPLATES_KEY,
  builtins: [DEFAULT_CONTENT_TEMPLATE],
  storage: pageStorage,
});

export const getAllContentTemplates = contentTemplateStore.getAll;
export const getAllContentTemplatesResult = contentTemplateStore.getAllResult;
export const invalidateContentTemplates = contentTemplateStore.invalidate;

export async function saveContentTemplate(template: ContentTemplate): Promise<void> {
  await contentTemplateStore.save(template);
  announceStateChange("custom-theme");
}

/** Whether a template was removed; only then are the other windows told. */
export async function removeContentTemplate(id: string): Promise<boolean> {
  const removed = await contentTemplateStore.remove(id);
  if (removed) announceStateChange("custom-theme");
  return removed;
}

// --- import ---------------------------------------------------------------

export const THEME_IMPORT_MAX_BYTES = 5_242_880;
const MIN_IMPORT_VERSION = 3;
const MAX_TREE_DEPTH = 6;

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

/**
 * A style-tree record: every node a plain object of a known type with a text
 * label and a selector that cannot leave its rule, a plain style object, and
 * children and pseudo-elements checked one level deeper; at depth 6 a node has
 * neither.
 */
export function isValidStyleTree(record: unknown, depth = 0): boolean {
  if (!isPlainObject(record)) return false;
  for (const [key, node] of Object.entries(record)) {
    if (!isPlainObject(node)) return false;
    if (node.type !== "root" && node.type !== "child" && node.type !== "pseudo") return false;
    if (typeof node.selector !== "string" || typeof node.label !== "string") return false;
    if (node.style !== undefined && !isPlainObject(node.style)) return false;
    if (depth > 0 && !isSafeSelector(key)) return false;
    for (const field of ["children", "pseudo"] as const) {
      const nested = node[field];
      if (nested === undefined) continue;
      if (depth >= MAX_TREE_DEPTH) return false;
      if (!isValidStyleTree(nested, depth + 1)) return false;
      if (field === "pseudo" && !Object.keys(nested as object).every((k) => k.startsWith("::"))) return false;
    }
  }
  return true;
}

export class ThemeImportError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "ThemeImportError";
  }
}

export interface ParsedThemeImport extends ThemeColorFields, ThemeBackgroundFields {
  styleTree: StyleTree;
}

type Translate = (key: string, values?: Record<string, unknown>) => string;

const hexOrNull = (v: unknown) => (isHexColor(v) ? v : null);

/** The usable parts of an imported theme file; throws `ThemeImportError` with the reason's text. */
export function parseThemeImport(text: string, t: Translate = translate): ParsedThemeImport {
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    throw new ThemeImportError(t("theme:import.invalidJsonFormat"));
  }
  const record = isPlainObject(data) ? data : {};
  if (typeof record.version !== "number" || !(record.version >= MIN_IMPORT_VERSION)) {
    throw new ThemeImportError(t("theme:import.versionLow", { version: MIN_IMPORT_VERSION }));
  }
  if (!isPlainObject(record.styleTree)) throw new ThemeImportError(t("theme:import.styleTreeNotObject"));
  if (!isValidStyleTree(record.styleTree)) throw new ThemeImportError(t("theme:import.styleTreeInvalid"));
  return {
    styleTree: record.styleTree as StyleTree,
    primaryColor: hexOrNull(record.primaryColor),
    accentSeed: hexOrNull(record.accentSeed),
    neutralSeed: hexOrNull(record.neutralSeed),
    alphaSeed: hexOrNull(record.alphaSeed),
    accentHarmonyOffset:
      typeof record.accentHarmonyOffset === "number" && Number.isFinite(record.accentHarmonyOffset)
        ? record.accentHarmonyOffset
        : null,
    calloutSeeds: validCalloutSeeds(record.calloutSeeds),
    pageBackground: sanitizePageBackground(record.pageBackground),
    darkPageBackground: sanitizePageBackground(record.darkPageBackground),
    gridBackground: sanitizeGridBackground(record.gridBackground),
  };
}

/** The name itself when free, else the name with " (n)" for the first free n from 2. */
export function uniqueTemplateName(name: string, taken: Iterable<string>): string {
  const used = new Set(taken);
  if (!used.has(name)) return name;
  for (let n = 2; ; n++) {
    const candidate = `${name} (${n})`;
    if (!used.has(candidate)) return candidate;
  }
}

export function newTemplateId(now: () => number = Date.now, random: () => number = Math.random): string {
  const tail = Array.from({ length: 4 }, () => Math.floor(random() * 36).toString(36)).join("");
  return `tpl-${now()}-${tail}`;
}
