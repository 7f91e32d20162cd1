// The paper a document is shown on (a colour, image or gradient, for light
// and for dark mode) and the grid drawn over it: records, presets, the CSS
// declarations that draw them, validation and identity keys. Pure functions.
import { hexToRgb, normalizeColorKey, toHexColor, withAlphaPercent } from "./color";
import { buildGradient, isSafeCssValue, toCssImageValue } from "./engine";
import { clamp } from "../base/clamp";

export interface PageBackground {
  backgroundColor?: string;
  backgroundImage?: string;
  backgroundSize?: string;
  backgroundPosition?: string;
  backgroundRepeat?: string;
  backgroundGradientType?: "none" | "linear" | "radial" | string;
  backgroundGradientDirection?: string;
  backgroundGradientColors?: string;
  backgroundBlendMode?: string;
}

export const PAGE_BACKGROUND_KEYS = [
  "backgroundColor",
  "backgroundImage",
  "backgroundSize",
  "backgroundPosition",
  "backgroundRepeat",
  "backgroundGradientType",
  "backgroundGradientDirection",
  "backgroundGradientColors",
  "backgroundBlendMode",
] as const satisfies ReadonlyArray<keyof PageBackground>;

export type GridPattern = "square" | "diamond" | "ruled" | "columns" | "dot";
export type GridLineStyle = "solid" | "fade" | "dashed" | "dotted";

export interface GridBackground {
  pattern: GridPattern;
  alignToLineHeight: boolean;
  cell: number;
  lineWidth: number;
  lineOpacity: number;
  lineStyle: GridLineStyle;
  dashLength: number;
  dashGap: number;
  majorEvery: number;
  majorWidth: number;
  majorOpacity: number;
  hideInDark: boolean;
  lineColor?: string;
}

export const GRID_DEFAULTS: Readonly<GridBackground> = Object.freeze({
  pattern: "square",
  alignToLineHeight: false,
  cell: 26,
  lineWidth: 1,
  lineOpacity: 5,
  lineStyle: "solid",
  dashLength: 5,
  dashGap: 4,
  majorEvery: 0,
  majorWidth: 2,
  majorOpacity: 14,
  hideInDark: false,
});

export interface GridPreset {
  id: string;
  labelKey: string;
  patch: Partial<GridBackground>;
}

const preset = (id: string, patch: Partial<GridBackground>): GridPreset => ({
  id,
  labelKey: `theme:sider.gridPreset${id[0]!.toUpperCase()}${id.slice(1)}`,
  patch,
});

export const GRID_PRESETS: readonly GridPreset[] = [
  preset("square", { pattern: "square", lineOpacity: 5, majorEvery: 0 }),
  preset("diamond", { pattern: "diamond", lineOpacity: 5, majorEvery: 0 }),
  preset("columns", { pattern: "columns", lineOpacity: 10, majorEvery: 0 }),
  preset("ruled", { pattern: "ruled", lineOpacity: 10, majorEvery: 0 }),
  preset("dot", { pattern: "dot", lineOpacity: 16, majorEvery: 0 }),
  preset("graph", { pattern: "square", lineOpacity: 5, majorEvery: 5, majorWidth: 1.5, majorOpacity: 20 }),
];

export const LIGHT_PAPER_SWATCHES = [
  "#ffffff",
  "#fbf7ef",
  "#f6efdd",
  "#efe4cd",
  "#e9f0e6",
  "#c7edcc",
  "#eaf0f7",
  "#f7ecef",
] as const;
export const DARK_PAPER_SWATCHES = [
  "#1e1e1e",
  "#282828",
  "#0d1117",
  "#24292f",
  "#2b2d38",
  "#17212b",
  "#15202b",
  "#1e2a3a",
  "#1a2e2e",
  "#1a2f23",
  "#1c3429",
  "#20282d",
  "#2c2420",
  "#2b2724",
  "#2a2521",
  "#302620",
] as const;

export const DEFAULT_LIGHT_PAPER: Readonly<PageBackground> = Object.freeze({
  backgroundColor: withAlphaPercent("#fbf7ef", 10),
});
export const DEFAULT_DARK_PAPER: Readonly<PageBackground> = Object.freeze({
  backgroundColor: withAlphaPercent("#1e1e1e", 10),
});

export type PaperMode = "light" | "dark";

export interface ContentMetrics {
  fontSize?: number | string;
  lineHeight?: number | string;
}

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);
const present = (v: unknown) => v !== undefined && v !== null && v !== "";

/** n rounded to two decimals, trailing zeros dropped, with "px". */
const px = (n: number) => `${Math.round(n * 100) / 100}px`;

/** The cell in px; aligned to the content's line height when asked and the content is known. */
export function gridCellSize(grid: Partial<GridBackground>, content?: ContentMetrics): number {
  const cell = typeof grid.cell === "number" && Number.isFinite(grid.cell) ? grid.cell : 26;
  if (grid.alignToLineHeight !== true || !content || !present(content.fontSize)) return cell;
  const fontSize = parseFloat(String(content.fontSize));
  const lh = content.lineHeight;
  let linePx: number;
  if (typeof lh === "string" && lh.trim().endsWith("px")) linePx = parseFloat(lh);
  else if (present(lh)) linePx = fontSize * parseFloat(String(lh));
  else linePx = 26;
  if (!Number.isFinite(linePx)) return cell;
  return clamp(Math.round(linePx), 6, 200);
}

interface Layer {
  image: string;
  size: string;
  repeat: string;
  position: string;
  origin?: string;
  attachment?: string;
}

function lineColor(grid: Partial<GridBackground>, opacity: number, mode: PaperMode): string {
  const alpha = clamp(opacity, 0, 100) / 100;
  const color = grid.lineColor?.trim();
  if (!color) {
    const channel = mode === "dark" ? 255 : 0;
    return `rgba(${channel}, ${channel}, ${channel}, ${alpha})`;
  }
  const hex = toHexColor(color);
  if (!hex) return color;
  const { r, g, b } = hexToRgb(hex);
  return `rgba(${r}, ${g}, ${b}, ${alpha})`;
}

/** The layers of one set of lines for spacing c, colour k and width w. */
function lineSet(grid: Partial<GridBackground>, c: number, k: string, w: number): Layer[] {
  const pattern = grid.pattern ?? "square";
  const style = grid.lineStyle ?? "solid";
  const dash = grid.dashLength ?? GRID_DEFAULTS.dashLength;
  const gap = grid.dashGap ?? GRID_DEFAULTS.dashGap;
  const cell = `${px(c)} ${px(c)}`;
  const layer = (image: string, size = cell): Layer => ({
    image,
    size,
    repeat: "repeat",
    position: "0 0",
    origin: "content-box",
    attachment: "local",
  });
  const dot = (x: number, y: number, r: number) =>
    `radial-gradient(circle at ${px(x)} ${px(y)}, ${k} ${px(r)}, transparent ${px(r + 0.6)})`;
  if (pattern === "dot") return [layer(dot(c / 2, c / 2, w))];
  if (pattern === "diamond") {
    const h = px(w / 2);
    const d = px(c * Math.SQRT2);
    return [45, 135].map((angle) =>
      layer(
        `linear-gradient(${angle}deg, transparent calc(50% - ${h}), ${k} calc(50% - ${h}) calc(50% + ${h}), transparent calc(50% + ${h}))`,
        `${d} ${d}`,
      ),
    );
  }
  const layers: Layer[] = [];
  const fade = `${Math.max(4, 4 * w).toFixed(2)}px`;
  if (pattern === "square" || pattern === "columns") {
    if (style === "dashed") {
      layers.push(
        layer(
          `conic-gradient(from 0deg at ${px(w)} ${px(dash)}, transparent 0deg 270deg, ${k} 270deg 360deg)`,
          `${px(c)} ${px(dash + gap)}`,
        ),
      );
    } else if (style === "dotted") {
      const r = w + gap;
      layers.push(layer(dot(w / 2, r / 2, w / 2), `${px(c)} ${px(r)}`));
    } else if (style === "fade") {
      layers.push(layer(`linear-gradient(to right, ${k}, transparent ${fade})`));
    } else {
      layers.push(layer(`linear-gradient(to right, ${k} ${px(w)}, transparent ${px(w)})`));
    }
  }
  if (pattern === "square" || pattern === "ruled") {
    const ruled = pattern === "ruled";
    const direction = ruled ? "to top" : "to bottom";
    if (style === "dashed") {
      layers.push(
        layer(
          ruled
            ? `conic-gradient(from 0deg at ${px(dash)} ${px(Math.max(c - w, 0.5))}, transparent 0deg 180deg, ${k} 180deg 270deg, transparent 270deg 360deg)`
            : `conic-gradient(from 0deg at ${px(dash)} ${px(w)}, transparent 0deg 270deg, ${k} 270deg 360deg)`,
          `${px(dash + gap)} ${px(c)}`,
        ),
      );
    } else if (style === "dotted") {
      const r = w + gap;
      const y = ruled ? Math.max(c - w / 2, w / 2) : w / 2;
      layers.push(layer(dot(r / 2, y, w / 2), `${px(r)} ${px(c)}`));
    } else if (style === "fade") {
      layers.push(layer(`linear-gradient(${direction}, ${k}, transparent ${fade})`));
    } else {
      layers.push(layer(`linear-gradient(${direction}, ${k} ${px(w)}, transparent ${px(w)})`));
    }
  }
  return layers;
}

/** The grid's layers: major lines first when every n-th line is major, then the minor lines. */
export function gridLayers(grid: Partial<GridBackground>, cell: number, mode: PaperMode): Layer[] {
  const minorWidth = grid.lineWidth ?? GRID_DEFAULTS.lineWidth;
  const minor = lineSet(grid, cell, lineColor(grid, grid.lineOpacity ?? GRID_DEFAULTS.lineOpacity, mode), minorWidth);
  const every = grid.majorEvery ?? 0;
  if (every < 2) return minor;
  const major = lineSet(
    grid,
    cell * every,
    lineColor(grid, grid.majorOpacity ?? GRID_DEFAULTS.majorOpacity, mode),
    grid.majorWidth ?? GRID_DEFAULTS.majorWidth,
  );
  return [...major, ...minor];
}

/** The grid with dashed lines drawn solid; other grids unchanged. */
export function solidGridFallback<T extends Partial<GridBackground> | null | undefined>(grid: T): T {
  return grid && grid.lineStyle === "dashed" ? ({ ...grid, lineStyle: "solid" } as T) : grid;
}

export interface PaperOptions {
  mode: PaperMode;
  content?: ContentMetrics;
}

/** The declarations that draw the paper and grid, joined by "; "; values that could leave their declaration are skipped. */
export function pageBackgroundDeclarations(
  paper: PageBackground | null | undefined,
  grid: Partial<GridBackground> | null | undefined,
  { mode, content }: PaperOptions,
): string {
  const layers: Layer[] = [];
  let gridLayerCount = 0;
  if (grid && !(mode === "dark" && grid.hideInDark === true)) {
    const gl = gridLayers(grid, gridCellSize(grid, content), mode);
    layers.push(...gl);
    gridLayerCount = gl.length;
  }
  if (paper) {
    const paperLayer = (image: string): Layer => ({
      image,
      size: paper.backgroundSize || "auto",
      repeat: paper.backgroundRepeat || "repeat",
      position: paper.backgroundPosition || "0% 0%",
      origin: "padding-box",
      attachment: "scroll",
    });
    const gradient = buildGradient(
      paper.backgroundGradientType,
      paper.backgroundGradientDirection,
      paper.backgroundGradientColors,
    );
    if (gradient) layers.push(paperLayer(gradient));
    if (present(paper.backgroundImage)) layers.push(paperLayer(toCssImageValue(String(paper.backgroundImage))));
  }
  const safe = layers.filter(
    (l) => isSafeCssValue(l.image) && isSafeCssValue(l.size) && isSafeCssValue(l.repeat) && isSafeCssValue(l.position),
  );
  const out: string[] = [];
  const add = (name: string, value: string) => {
    if (isSafeCssValue(value)) out.push(`${name}: ${value}`);
  };
  if (safe.length) add("background-image", safe.map((l) => l.image).join(", "));
  if (paper && present(paper.backgroundColor)) add("background-color", String(paper.backgroundColor));
  if (safe.length) {
    add("background-size", safe.map((l) => l.size).join(", "));
    add("background-position", safe.map((l) => l.position).join(", "));
    add("background-repeat", safe.map((l) => l.repeat).join(", "));
  }
  if (gridLayerCount > 0 && safe.length) {
    add("background-origin", safe.map((l) => l.origin ?? "padding-box").join(", "));
    add("background-attachment", safe.map((l) => l.attachment ?? "scroll").join(", "));
  }
  if (paper && present(paper.backgroundBlendMode)) add("background-blend-mode", String(paper.backgroundBlendMode));
  return out.join("; ");
}

const PATTERNS: readonly GridPattern[] = ["square", "diamond", "ruled", "columns", "dot"];
const LINE_STYLES: readonly GridLineStyle[] = ["solid", "fade", "dashed", "dotted"];
const NUMBER_RANGES: ReadonlyArray<[keyof GridBackground, number, number, boolean?]> = [
  ["cell", 4, 200],
  ["lineWidth", 0.5, 8],
  ["dashLength", 1, 60],
  ["dashGap", 1, 60],
  ["majorWidth", 0.5, 8],
  ["majorEvery", 0, 20, true],
  ["lineOpacity", 0, 100],
  ["majorOpacity", 0, 100],
];

function numberOf(v: unknown): number | null {
  if (typeof v === "number") return Number.isFinite(v) ? v : null;
  if (typeof v === "string" && v.trim() !== "") {
    const n = Number(v);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

/** A validated copy of a grid, or null when nothing valid remains. */
export function sanitizeGridBackground(input: unknown): Partial<GridBackground> | null {
  if (!isPlainObject(input)) return null;
  const out: Partial<GridBackground> = {};
  if (PATTERNS.includes(input.pattern as GridPattern)) out.pattern = input.pattern as GridPattern;
  if (LINE_STYLES.includes(input.lineStyle as GridLineStyle)) out.lineStyle = input.lineStyle as GridLineStyle;
  for (const key of ["alignToLineHeight", "hideInDark"] as const)
    if (typeof input[key] === "boolean") out[key] = input[key] as boolean;
  for (const [key, lo, hi, whole] of NUMBER_RANGES) {
    const n = numberOf(input[key]);
    if (n !== null) (out as Record<string, number>)[key] = clamp(whole ? Math.round(n) : n, lo, hi);
  }
  if (typeof input.lineColor === "string") {
    const color = input.lineColor.trim();
    if (color && color.length <= 64) out.lineColor = color;
  }
  return Object.keys(out).length ? out : null;
}

/** A copy with the paper keys that hold a value, or null when none does. */
export function sanitizePageBackground(input: unknown): PageBackground | null {
  if (!isPlainObject(input)) return null;
  const out: PageBackground = {};
  for (const key of PAGE_BACKGROUND_KEYS) {
    const v = input[key];
    if (present(v) && (typeof v === "string" || typeof v === "number")) out[key] = String(v);
  }
  return Object.keys(out).length ? out : null;
}

const GRADIENT_KEYS = new Set(["backgroundGradientType", "backgroundGradientDirection", "backgroundGradientColors"]);

/** An identity text of a paper: two papers are the same when their keys are equal. */
export function pageBackgroundKey(paper: PageBackground | null | undefined): string {
  if (!paper) return "";
  const gradientOn = present(paper.backgroundGradientType) && paper.backgroundGradientType !== "none";
  return PAGE_BACKGROUND_KEYS.filter((key) => present(paper[key]) && (!GRADIENT_KEYS.has(key) || gradientOn))
    .map((key) => `${key}=${key === "backgroundColor" ? normalizeColorKey(String(paper[key])) : paper[key]}`)
    .join("|");
}

/** An identity text of a grid over the defaults, ignoring settings the pattern does not draw. */
export function gridBackgroundKey(grid: Partial<GridBackground> | null | undefined): string {
  if (!grid) return "";
  const full: Record<string, unknown> = { ...GRID_DEFAULTS, lineColor: "", ...grid };
  if ((full.majorEvery as number) < 2) {
    delete full.majorWidth;
    delete full.majorOpacity;
  }
  if (full.pattern === "dot" || full.pattern === "diamond") {
    delete full.lineStyle;
    delete full.dashLength;
    delete full.dashGap;
  }
  if (full.lineColor) full.lineColor = normalizeColorKey(String(full.lineColor));
  return Object.keys(full)
    .sort()
    .map((key) => `${key}=${full[key]}`)
    .join("|");
}

const PAPER_SELECTOR = '[data-page="ravloMDPage"]';
const DARK_PAPER_SELECTOR = `html[data-ui-theme='dark'] ${PAPER_SELECTOR}`;
const CONIC_SUPPORT = "(background-image: conic-gradient(red, red))";

/**
 * The paper rules of the document page: the light rule (when it draws
 * anything) and the dark rule (always, so the light image never shows in dark
 * mode). A dashed grid is drawn solid first, and dashed where the engine
 * supports conic gradients.
 */
export function paperBackgroundCss(
  light: PageBackground | null | undefined,
  dark: PageBackground | null | undefined,
  grid: Partial<GridBackground> | null | undefined,
  content?: ContentMetrics,
): string {
  const darkPaper = dark ?? DEFAULT_DARK_PAPER;
  const rulesFor = (g: Partial<GridBackground> | null | undefined): string[] => {
    const rules: string[] = [];
    const lightDecl = pageBackgroundDeclarations(light, g, { mode: "light", content });
    if (lightDecl) rules.push(`${PAPER_SELECTOR} { ${lightDecl} }`);
    let darkDecl = pageBackgroundDeclarations(darkPaper, g, { mode: "dark", content });
    if (!/(^|; )background-image: /.test(darkDecl))
      darkDecl = darkDecl ? `${darkDecl}; background-image: none` : "background-image: none";
    rules.push(`${DARK_PAPER_SELECTOR} { ${darkDecl} }`);
    return rules;
  };
  const base = solidGridFallback(grid);
  const rules = rulesFor(base);
  if (grid && base !== grid) {
    const dashed = rulesFor(grid).filter((rule) => !rules.includes(rule));
    if (dashed.length) rules.push(`@supports ${CONIC_SUPPORT} {\n${dashed.join("\n")}\n}`);
  }
  return rules.join("\n");
}
