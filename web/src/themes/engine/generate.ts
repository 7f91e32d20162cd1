// CSS from a style tree: the pure, table-driven core of the content themes.
// Each node's style record becomes declarations through the property schema;
// children and pseudo-elements are emitted under their combined selectors.
// A value or selector that could leave its declaration or rule is dropped.
import { isSafeCssValue, isSafeSelector } from "./cssSafety";
import { ELEMENT_SELECTORS } from "./elements";
import { SCHEMA_BY_KEY, SHORTHAND_ROWS, type ThemePropertyDef } from "./schema";
import { splitSelectorList } from "./selectors";

export type StyleValue = string | number | boolean;
export type StyleRecord = Record<string, StyleValue | null | undefined>;

export interface CustomThemeNode {
  type: "root" | "child" | "pseudo";
  selector: string;
  label: string;
  style: StyleRecord;
  children?: Record<string, CustomThemeNode>;
  pseudo?: Record<string, CustomThemeNode>;
}

/** Element key → root node; the insertion order of every record is the order of the CSS. */
export type StyleTree = Record<string, CustomThemeNode>;

const isEmpty = (v: unknown): v is null | undefined | "" => v === undefined || v === null || v === "";

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);

const CONTENT_KEYWORDS = new Set([
  "none",
  "normal",
  "initial",
  "inherit",
  "unset",
  "revert",
  "revert-layer",
  "open-quote",
  "close-quote",
  "no-open-quote",
  "no-close-quote",
]);

const FUNCTION_START = /^[a-z_-][\w-]*\(/i;

/** A text as the contents of a double-quoted CSS string. */
function cssString(text: string): string {
  return `"${text
    .replace(/\\/g, "\\\\")
    .replace(/"/g, '\\"')
    .replace(/\r\n|[\r\n\f]/g, "\\a ")}"`;
}

function contentValue(text: string): string {
  const t = text.trim();
  if (CONTENT_KEYWORDS.has(t.toLowerCase()) || t.startsWith('"') || t.startsWith("'") || FUNCTION_START.test(t))
    return text;
  return cssString(text);
}

const SVG_NS = "http://www.w3.org/2000/svg";

/** SVG markup as the data part of a "data:image/svg+xml," URL, optionally sized. */
export function encodeSvgDataUrl(markup: string, size?: string): string {
  let svg = markup.replace(/<\?xml[\s\S]*?\?>/gi, "").trim();
  svg = svg.replace(/<svg\b[^>]*>/i, (tag) => {
    let out = tag;
    if (!/\sxmlns\s*=/i.test(out)) out = out.replace(/^<svg/i, `<svg xmlns="${SVG_NS}"`);
    if (size) {
      out = out.replace(/\s(?:width|height)\s*=\s*(?:"[^"]*"|'[^']*'|[^\s>]+)/gi, "");
      out = out.replace(/^<svg/i, `<svg width="${size}" height="${size}"`);
    }
    return out;
  });
  return encodeURIComponent(svg).replace(/%20/g, " ").replace(/%2B/g, "+");
}

const SVG_DATA_PREFIX = "data:image/svg+xml,";

/** An image value as CSS: keywords, url() and functions as they are; SVG markup as a data URL; anything else in url(). */
export function toCssImageValue(value: string, markerSize?: string): string {
  const t = String(value).trim();
  const lower = t.toLowerCase();
  if (lower === "none" || lower === "initial" || lower === "inherit" || t.includes("url(") || FUNCTION_START.test(t))
    return t;
  if (t.startsWith("<svg")) return `url("${SVG_DATA_PREFIX}${encodeSvgDataUrl(t, markerSize)}")`;
  if (markerSize && t.startsWith(SVG_DATA_PREFIX)) {
    try {
      const decoded = decodeURIComponent(t.slice(SVG_DATA_PREFIX.length).replace(/%(?![0-9a-f]{2})/gi, "%25"));
      return `url("${SVG_DATA_PREFIX}${encodeSvgDataUrl(decoded, markerSize)}")`;
    } catch {
      // Not decodable: handled as any other text below.
    }
  }
  return `url(${cssString(t)})`;
}

const ANGLE = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:deg|grad|rad|turn)$/i;

/** A linear or radial gradient; nothing without a type or colours. A radial "to …" or angle direction draws a circle. */
export function buildGradient(type: unknown, direction: unknown, colors: unknown): string | null {
  if (isEmpty(type) || type === "none" || isEmpty(colors) || String(colors).trim() === "") return null;
  const dir = isEmpty(direction) ? "" : String(direction).trim();
  if (type === "linear") return `linear-gradient(${dir || "to bottom"}, ${colors})`;
  if (type === "radial") {
    const shape = dir === "" || /^to\s/.test(dir) || ANGLE.test(dir) ? "circle" : dir;
    return `radial-gradient(${shape}, ${colors})`;
  }
  return null;
}

/** A value as CSS text: numbers get the row's unit, image values become images, generated content is quoted. */
export function formatPropertyValue(def: ThemePropertyDef, value: StyleValue, style: StyleRecord = {}): string {
  let text =
    typeof value === "number" && value !== 0 && !def.unitless ? `${value}${def.suffix ?? "px"}` : String(value);
  if (def.imageValue) {
    const marker = def.key === "listStyleImage" && !isEmpty(style.markerSize) ? String(style.markerSize) : undefined;
    text = toCssImageValue(text, marker);
  }
  if (def.cssName === "content") text = contentValue(text);
  return text;
}

/** The leading number of a value's text; 0 when there is none. */
function leadingNumber(v: unknown): number {
  const n = parseFloat(String(v ?? ""));
  return Number.isFinite(n) ? n : 0;
}

const suffixOf = (key: string) => SCHEMA_BY_KEY.get(key)?.def.suffix ?? "px";
const withSuffix = (key: string, n: number) => `${n}${suffixOf(key)}`;
const rowOf = (key: string) => SCHEMA_BY_KEY.get(key)!.def;

function textShadow(s: StyleRecord): string | null {
  if (!isEmpty(s.textShadow)) return formatPropertyValue(rowOf("textShadow"), s.textShadow, s);
  if (isEmpty(s.textShadowX) && isEmpty(s.textShadowY) && isEmpty(s.textShadowColor)) return null;
  const parts = [
    withSuffix("textShadowX", leadingNumber(s.textShadowX)),
    withSuffix("textShadowY", leadingNumber(s.textShadowY)),
  ];
  const blur = leadingNumber(s.textShadowBlur);
  if (blur > 0) parts.push(withSuffix("textShadowBlur", blur));
  if (!isEmpty(s.textShadowColor)) parts.push(String(s.textShadowColor));
  return parts.join(" ");
}

function boxShadow(s: StyleRecord): string | null {
  if (!isEmpty(s.boxShadow)) return formatPropertyValue(rowOf("boxShadow"), s.boxShadow, s);
  if (isEmpty(s.shadowX) && isEmpty(s.shadowY) && isEmpty(s.shadowColor)) return null;
  const parts: string[] = [];
  if (s.shadowInset === true) parts.push("inset");
  parts.push(withSuffix("shadowX", leadingNumber(s.shadowX)), withSuffix("shadowY", leadingNumber(s.shadowY)));
  const blur = leadingNumber(s.shadowBlur);
  const spread = leadingNumber(s.shadowSpread);
  if (blur > 0 || spread !== 0) {
    parts.push(withSuffix("shadowBlur", blur));
    if (spread !== 0) parts.push(withSuffix("shadowSpread", spread));
  }
  if (!isEmpty(s.shadowColor)) parts.push(String(s.shadowColor));
  return parts.join(" ");
}

const FILTERS: ReadonlyArray<[key: string, fn: string, shows: (n: number) => boolean]> = [
  ["blur", "blur", (n) => n > 0],
  ["brightness", "brightness", (n) => n !== 100],
  ["contrast", "contrast", (n) => n !== 100],
  ["grayscale", "grayscale", (n) => n > 0],
  ["sepia", "sepia", (n) => n > 0],
  ["hueRotate", "hue-rotate", (n) => n > 0],
  ["invert", "invert", (n) => n > 0],
  ["saturate", "saturate", (n) => n !== 100],
];

function filter(s: StyleRecord): string | null {
  if (!isEmpty(s.filter)) return formatPropertyValue(rowOf("filter"), s.filter, s);
  const fns = FILTERS.filter(([key, , shows]) => !isEmpty(s[key]) && shows(leadingNumber(s[key]))).map(
    ([key, fn]) => `${fn}(${withSuffix(key, leadingNumber(s[key]))})`,
  );
  return fns.length ? fns.join(" ") : null;
}

function transform(s: StyleRecord): string | null {
  if (!isEmpty(s.transform)) return formatPropertyValue(rowOf("transform"), s.transform, s);
  const fns: string[] = [];
  const nonZero = (key: string) => !isEmpty(s[key]) && leadingNumber(s[key]) !== 0;
  if (nonZero("rotate")) fns.push(`rotate(${withSuffix("rotate", leadingNumber(s.rotate))})`);
  if (!isEmpty(s.scaleX) || !isEmpty(s.scaleY)) {
    const factor = (v: unknown) => leadingNumber(v) || 1;
    const [x, y] = [factor(s.scaleX), factor(s.scaleY)];
    if (x !== 1 || y !== 1) fns.push(`scale(${x}, ${y})`);
  }
  for (const [key, fn] of [
    ["skewX", "skewX"],
    ["skewY", "skewY"],
    ["translateX", "translateX"],
    ["translateY", "translateY"],
  ] as const) {
    if (nonZero(key)) fns.push(`${fn}(${withSuffix(key, leadingNumber(s[key]))})`);
  }
  return fns.length ? fns.join(" ") : null;
}

function backgroundImage(s: StyleRecord): string | null {
  const layers: string[] = [];
  const gradient = buildGradient(s.backgroundGradientType, s.backgroundGradientDirection, s.backgroundGradientColors);
  if (gradient) layers.push(gradient);
  if (!isEmpty(s.backgroundImage)) layers.push(toCssImageValue(String(s.backgroundImage)));
  return layers.length ? layers.join(", ") : null;
}

const COMPOSITES: ReadonlyArray<[cssName: string, build: (s: StyleRecord) => string | null]> = [
  ["text-shadow", textShadow],
  ["box-shadow", boxShadow],
  ["transform", transform],
  ["filter", filter],
  ["background-image", backgroundImage],
];

const SIDES = ["Top", "Right", "Bottom", "Left"] as const;
const SIDE_PARTS = ["Width", "Style", "Color"] as const;

function foldedSide(s: StyleRecord, side: (typeof SIDES)[number]): string[] {
  const own = SIDE_PARTS.map((part) => `border${side}${part}`);
  if (own.every((key) => isEmpty(s[key]))) return [];
  const segments: Array<[cssName: string, text: string]> = [];
  SIDE_PARTS.forEach((part, i) => {
    const key = isEmpty(s[own[i]!]) ? `border${part}` : own[i]!;
    const value = s[key];
    if (!isEmpty(value)) segments.push([rowOf(own[i]!).cssName, formatPropertyValue(rowOf(key), value, s)]);
  });
  if (segments.some(([, text]) => text.includes(";")))
    return segments.map(([name, text]) => declaration(name, text)).filter(Boolean);
  const joined = segments.map(([, text]) => text).join(" ");
  return joined ? [declaration(`border-${side.toLowerCase()}`, joined)].filter(Boolean) : [];
}

/** "name: value;" or the empty text when the value could leave its declaration. */
function declaration(cssName: string, value: string): string {
  return isSafeCssValue(value) ? `${cssName}: ${value};` : "";
}

/** Whether a key is written in the second pass: plain declarations, not fed into another. */
function isPlainDeclaration(key: string): ThemePropertyDef | null {
  const row = SCHEMA_BY_KEY.get(key);
  if (!row) return null;
  const { def, parent } = row;
  if (def.shorthand || def.helper || def.control === "group" || (def.cssRoute ?? "declaration") !== "declaration")
    return null;
  if (parent?.declarationKey) return null;
  return def;
}

/** The declaration lines of one node's style, joined by line breaks. */
export function styleDeclarations(style: StyleRecord): string {
  if (!isPlainObject(style)) return "";
  const s = style as StyleRecord;
  const lines: string[] = [];
  for (const def of SHORTHAND_ROWS) {
    const value = s[def.key];
    if (Object.hasOwn(s, def.key) && !isEmpty(value))
      lines.push(declaration(def.cssName, formatPropertyValue(def, value, s)));
  }
  for (const [key, value] of Object.entries(s)) {
    if (isEmpty(value)) continue;
    const def = isPlainDeclaration(key);
    if (def) lines.push(declaration(def.cssName, formatPropertyValue(def, value, s)));
  }
  for (const [cssName, build] of COMPOSITES) {
    const value = build(s);
    if (value) lines.push(declaration(cssName, value));
  }
  for (const side of SIDES) lines.push(...foldedSide(s, side));
  if (!isEmpty(s.borderGradientType) && s.borderGradientType !== "none" && !isEmpty(s.borderGradientColors)) {
    const gradient = buildGradient(s.borderGradientType, s.borderGradientDirection, s.borderGradientColors);
    if (gradient) lines.push(declaration("border-image", `${gradient} 1`));
  }
  return lines.filter(Boolean).join("\n");
}

/** A child's selector list under its parent: ":"-members attach directly, others after a space. */
export function combineSelector(parent: string, child: string): string {
  return splitSelectorList(child)
    .map((member) => (member.startsWith(":") ? `${parent}${member}` : `${parent} ${member}`))
    .join(", ");
}

// Deeper than any tree an import admits; guards the generation against data
// written by other means.
const MAX_DEPTH = 16;

/** The CSS of a style tree; `selectors` are laid over the element selectors. */
export function generateThemeCss(tree: StyleTree, selectors: Readonly<Record<string, string>> = {}): string {
  const map: Record<string, string> = { ...ELEMENT_SELECTORS, ...selectors };
  const blocks: string[] = [];
  const emit = (node: unknown, selector: string, depth: number) => {
    if (!isPlainObject(node) || depth > MAX_DEPTH) return;
    const body = styleDeclarations((node.style ?? {}) as StyleRecord);
    if (body) blocks.push(`${selector} {\n  ${body.replace(/\n/g, "\n  ")}\n}`);
    for (const field of ["children", "pseudo"] as const) {
      const nested = node[field];
      if (!isPlainObject(nested)) continue;
      for (const [childSelector, child] of Object.entries(nested)) {
        if (isSafeSelector(childSelector)) emit(child, combineSelector(selector, childSelector), depth + 1);
      }
    }
  };
  if (!isPlainObject(tree)) return "";
  for (const [key, node] of Object.entries(tree)) {
    if (Object.hasOwn(map, key)) emit(node, map[key]!, 0);
  }
  return blocks.join("\n\n");
}
