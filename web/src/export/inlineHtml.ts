// Inline-style extraction: the document open in the editor as HTML whose
// look is carried by inline styles alone, for rich-text targets that drop
// style sheets, classes and scripts. For every element only the computed
// properties that differ from what it would have anyway (the browser's
// default, the inherited value, an implicit default) are written;
// generated content (::before, ::after, list markers) becomes real
// elements; tables of contents are rebuilt; the editor's machinery goes.
import { renderRichBlocks, type RenderFailure } from "../editor/blocks/lazyRender";
import { editorPort } from "../ports/editor";
import {
  compareSpecificity,
  elementMatches,
  lastCompounds,
  pseudoElementHosts,
  selectorSpecificity,
  splitSelectorList,
  type Specificity,
} from "../themes/engine/selectors";
import { CONTENT_STYLE_ID, PAGE_BACKGROUND_ID } from "../themes/contentRuntime";
import { isDroppedFromExport, PURITY_ATTRIBUTES, SVG_NS } from "./clean";
import { slugify } from "../markdown";
import { tocTree, type ExportHeading } from "./headings";
import { EMBEDDED_TAGS, toWechatCompatibleHtml } from "./wechatCompat";
import { rerenderDiagrams } from "./inlineDiagrams";
import { drawWholeDocument } from "../editor/viewport";
import { scopedLog } from "../base/logger";
// Its lines carry their scope in their own texts.
const rawLog = scopedLog(null);

/** A diagram or formula that did not render: the extraction holds what the editor shows of it (its source). */
export interface UnrenderedBlock {
  kind: RenderFailure["kind"];
  source: string;
  message: string;
}

export type InlineResult =
  | { ok: true; html: string; failures: UnrenderedBlock[] }
  | { ok: false; reason: "editor-not-ready" | "content-empty" | "extract-empty" };
/** Changes the live editor root before extraction; answers how to undo them. */
export type PreparatoryChange = (root: HTMLElement) => (() => void) | void;

const CANDIDATES = [
  "color",
  "font-family",
  "font-size",
  "font-weight",
  "font-style",
  "line-height",
  "text-align",
  "text-decoration",
  "text-decoration-line",
  "text-decoration-style",
  "text-decoration-color",
  "text-underline-offset",
  "text-transform",
  "text-indent",
  "letter-spacing",
  "word-spacing",
  "white-space",
  "word-break",
  "overflow-wrap",
  "direction",
  "writing-mode",
  "text-shadow",
  "background-color",
  "background-image",
  "background-size",
  "background-position",
  "background-repeat",
  "background-attachment",
  "width",
  "height",
  "min-width",
  "min-height",
  "max-width",
  "max-height",
  "aspect-ratio",
  "flex-basis",
  "top",
  "right",
  "bottom",
  "left",
  "grid-template-columns",
  "grid-template-rows",
  "display",
  "position",
  "z-index",
  "box-sizing",
  "overflow",
  "overflow-x",
  "overflow-y",
  "scrollbar-width",
  "scrollbar-color",
  "visibility",
  "vertical-align",
  "float",
  "clear",
  "box-shadow",
  "opacity",
  "transform",
  "filter",
  "mix-blend-mode",
  "clip-path",
  "backdrop-filter",
  "object-fit",
  "object-position",
  "cursor",
  "flex-direction",
  "flex-wrap",
  "justify-content",
  "align-items",
  "align-content",
  "align-self",
  "flex-grow",
  "flex-shrink",
  "gap",
  "row-gap",
  "column-gap",
  "grid-column",
  "grid-row",
  "border-collapse",
  "border-spacing",
  "list-style-type",
  "list-style-position",
  "fill",
  "fill-opacity",
  "fill-rule",
  "stroke",
  "stroke-width",
  "stroke-opacity",
  "stroke-linecap",
  "stroke-linejoin",
  "stroke-dasharray",
  "stroke-dashoffset",
];
const INHERITED = new Set([
  "color",
  "font-family",
  "font-size",
  "font-weight",
  "font-style",
  "line-height",
  "text-align",
  "text-indent",
  "text-transform",
  "letter-spacing",
  "word-spacing",
  "white-space",
  "word-break",
  "overflow-wrap",
  "direction",
  "writing-mode",
  "visibility",
  "list-style",
  "list-style-type",
  "list-style-position",
  "border-collapse",
  "border-spacing",
  "scrollbar-width",
  "scrollbar-color",
]);
const BOXES: ReadonlyArray<[string, string[]]> = [
  ["margin", ["margin-top", "margin-right", "margin-bottom", "margin-left"]],
  ["padding", ["padding-top", "padding-right", "padding-bottom", "padding-left"]],
  [
    "border-radius",
    ["border-top-left-radius", "border-top-right-radius", "border-bottom-right-radius", "border-bottom-left-radius"],
  ],
];
const SIZES = new Set([
  "width",
  "height",
  "max-width",
  "max-height",
  "min-width",
  "min-height",
  "flex-basis",
  "top",
  "right",
  "bottom",
  "left",
  "grid-template-columns",
  "grid-template-rows",
]);
const NEVER = new Set([
  "box-sizing",
  "overflow-wrap",
  "cursor",
  "user-select",
  "tab-size",
  "caret-color",
  "-webkit-font-smoothing",
  "-moz-osx-font-smoothing",
  "-webkit-tap-highlight-color",
]);
const THEME_ONLY = new Set(["scrollbar-width", "scrollbar-color"]);
const IMPLICIT: Readonly<Record<string, readonly string[]>> = {
  "white-space": ["pre-wrap", "break-spaces"],
  position: ["relative"],
};
const IGNORED_VALUES = new Set(["unset", "inherit", "initial", "revert", "revert-layer"]);
const PLACEHOLDER_SKIPPED = new Set(["display", "height", "min-width", "overflow"]);
const DEFAULT_BY_PROPERTY: Readonly<Record<string, readonly string[]>> = {
  "text-decoration": ["none"],
  "text-decoration-line": ["none"],
  transform: ["none"],
  filter: ["none"],
  "backdrop-filter": ["none"],
  "box-shadow": ["none"],
  "z-index": ["auto"],
  "min-width": ["auto", "0px"],
  "min-height": ["auto", "0px"],
  "flex-basis": ["auto"],
  "align-self": ["auto"],
  top: ["auto"],
  right: ["auto"],
  bottom: ["auto"],
  left: ["auto"],
};
const DEFAULT_ANY = new Set(["static", "visible", "normal", "baseline"]);
const PSEUDO_DEFAULTS: Readonly<Record<string, readonly string[]>> = {
  "background-color": ["transparent", "rgba(0, 0, 0, 0)"],
  display: ["block"],
  opacity: ["1"],
  "mix-blend-mode": ["normal"],
  "text-decoration-style": ["solid"],
};
const SIDES = ["top", "right", "bottom", "left"] as const;
const BLOCK_TAGS = new Set([
  "div",
  "article",
  "aside",
  "header",
  "footer",
  "main",
  "nav",
  "figure",
  "figcaption",
  "details",
  "summary",
  "section",
  "blockquote",
  "ul",
  "ol",
  "li",
  "pre",
  "h1",
  "h2",
  "h3",
  "h4",
  "h5",
  "h6",
]);
const INLINE_TAGS = new Set([
  "span",
  "strong",
  "em",
  "b",
  "i",
  "u",
  "a",
  "sub",
  "sup",
  "small",
  "mark",
  "abbr",
  "time",
  "img",
  "del",
  "s",
  "strike",
  "ins",
  "cite",
  "q",
  "var",
  "font",
]);
const KEEP_TAGS = new Set([
  ...EMBEDDED_TAGS,
  "table",
  "thead",
  "tbody",
  "tfoot",
  "tr",
  "td",
  "th",
  "colgroup",
  "col",
  "caption",
  "hr",
  "br",
  "p",
  "code",
  "kbd",
  "samp",
  "tt",
]);
const EMPTY_MARK =
  '<svg viewBox="0 0 1 1" style="float: left; line-height: 0; width: 0px; vertical-align: top;" role="img" aria-label="ravloMD"></svg>';

/** The tag of an element's unstyled twin. */
export function twinTag(tag: string): string {
  const t = tag.toLowerCase();
  if (KEEP_TAGS.has(t)) return t;
  if (BLOCK_TAGS.has(t)) return "section";
  if (INLINE_TAGS.has(t)) return "span";
  return "section";
}

interface ThemeRule {
  selector: string;
  members: Array<{ member: string; specificity: Specificity }>;
  declared: Map<string, string>;
}

function declaredOf(style: CSSStyleDeclaration): Map<string, string> {
  const out = new Map<string, string>();
  for (let i = 0; i < style.length; i++) {
    const name = style.item(i);
    const value = style.getPropertyValue(name).trim();
    if (value) out.set(name, value);
  }
  for (const [short, longs] of BOXES.slice(0, 2)) {
    const whole = style.getPropertyValue(short).trim();
    if (whole && !/\s/.test(whole)) for (const l of longs) if (!out.has(l)) out.set(l, whole);
  }
  return out;
}

function themeRules(doc: Document): ThemeRule[] {
  const rules: ThemeRule[] = [];
  const visit = (list: CSSRuleList) => {
    for (const rule of Array.from(list)) {
      if ("selectorText" in rule) {
        const style = rule as CSSStyleRule;
        rules.push({
          selector: style.selectorText,
          members: splitSelectorList(style.selectorText).map((member) => ({
            member,
            specificity: selectorSpecificity(member),
          })),
          declared: declaredOf(style.style),
        });
      }
      if ("cssRules" in rule && (rule as CSSGroupingRule).cssRules) visit((rule as CSSGroupingRule).cssRules);
    }
  };
  for (const id of [CONTENT_STYLE_ID, PAGE_BACKGROUND_ID]) {
    const sheet = (doc.getElementById(id) as HTMLStyleElement | null)?.sheet;
    if (!sheet) continue;
    try {
      visit(sheet.cssRules);
    } catch {
      // An unreadable sheet declares nothing.
    }
  }
  return rules;
}

/** The theme's declared value of a property for an element: the most specific matching rule, the earlier on ties. */
function themeDeclared(
  rules: readonly ThemeRule[],
  el: Element,
  property: string,
  cache: Map<Element, Map<string, string | null>>,
): string | null {
  let forEl = cache.get(el);
  if (!forEl) cache.set(el, (forEl = new Map()));
  if (forEl.has(property)) return forEl.get(property)!;
  let best: { value: string; specificity: Specificity } | null = null;
  for (const rule of rules) {
    const value = rule.declared.get(property);
    if (value === undefined) continue;
    let specificity: Specificity | null = null;
    for (const { member, specificity: s } of rule.members) {
      if (!elementMatches(el, member)) continue;
      const last = lastCompounds(member)[0];
      if (last && !elementMatches(el, last)) continue;
      if (!specificity || compareSpecificity(s, specificity) > 0) specificity = s;
    }
    if (!specificity) continue;
    if (!best || compareSpecificity(specificity, best.specificity) > 0) best = { value, specificity };
  }
  const value = best && !IGNORED_VALUES.has(best.value.toLowerCase()) ? best.value : null;
  forEl.set(property, value);
  return value;
}

/** Every var() replaced by the custom property's computed value on the element (or its fallback); null when one cannot be. */
export function resolveVars(value: string, computed: CSSStyleDeclaration): string | null {
  let out = "";
  let i = 0;
  while (i < value.length) {
    const at = value.indexOf("var(", i);
    if (at < 0) {
      out += value.slice(i);
      break;
    }
    out += value.slice(i, at);
    let depth = 0;
    let end = at + 3;
    for (; end < value.length; end++) {
      if (value[end] === "(") depth++;
      else if (value[end] === ")" && --depth === 0) break;
    }
    const inner = value.slice(at + 4, end);
    const comma = inner.indexOf(",");
    const name = (comma < 0 ? inner : inner.slice(0, comma)).trim();
    const own = computed.getPropertyValue(name).trim();
    const replacement = own || (comma < 0 ? null : resolveVars(inner.slice(comma + 1).trim(), computed));
    if (!replacement) return null;
    out += replacement;
    i = end + 1;
  }
  return out;
}

function absoluteUrls(value: string, base: string): string {
  return value.replace(/url\(\s*(['"]?)([^'")]+)\1\s*\)/g, (whole, quote: string, address: string) => {
    if (/^(https?:|data:)/i.test(address)) return whole;
    try {
      return `url(${quote}${new URL(address, base).href}${quote})`;
    } catch {
      return whole;
    }
  });
}

function lineHeightRatio(value: string, fontSize: string): string {
  const lh = /^([\d.]+)px$/.exec(value);
  const fs = /^([\d.]+)px$/.exec(fontSize);
  if (!lh || !fs || Number(fs[1]) === 0) return value;
  return String(Math.round((Number(lh[1]) / Number(fs[1])) * 100) / 100);
}

interface Walk {
  rules: ThemeRule[];
  themeCache: Map<Element, Map<string, string | null>>;
  computed: Map<Element, CSSStyleDeclaration>;
  root: HTMLElement;
  view: Window;
  base: string;
}

function cs(w: Walk, el: Element): CSSStyleDeclaration {
  let style = w.computed.get(el);
  if (!style) w.computed.set(el, (style = (el.ownerDocument.defaultView ?? w.view).getComputedStyle(el)));
  return style;
}

function declaredInline(el: Element, property: string): string | null {
  const style = (el as HTMLElement).style;
  const value = style?.getPropertyValue(property).trim();
  return value ? value : null;
}

function themeValue(w: Walk, el: Element, property: string): string | null {
  const raw = themeDeclared(w.rules, el, property, w.themeCache);
  return raw === null ? null : resolveVars(raw, cs(w, el));
}

/** Whether the computed value of a property is worth writing for the element. */
function decide(w: Walk, el: Element, twin: Element, property: string, value: string): boolean {
  if (!value) return false;
  if (el.hasAttribute("data-editor-placeholder") && PLACEHOLDER_SKIPPED.has(property)) return false;
  if (declaredInline(el, property) !== null) return true;
  const parent = el.parentElement;
  const inherited = INHERITED.has(property);
  if (themeDeclared(w.rules, el, property, w.themeCache) !== null) {
    if (!inherited || !parent) return true;
    const mine = themeValue(w, el, property);
    const parents =
      themeDeclared(w.rules, parent, property, w.themeCache) !== null ? themeValue(w, parent, property) : null;
    if (parents !== null) return parents !== mine;
    return value !== cs(w, parent).getPropertyValue(property);
  }
  if (value === cs(w, twin).getPropertyValue(property)) return false;
  if (parent) {
    if (inherited && value === cs(w, parent).getPropertyValue(property)) return false;
    if (parent === w.root && value === cs(w, w.root).getPropertyValue(property)) return false;
  }
  if (DEFAULT_ANY.has(value) || DEFAULT_BY_PROPERTY[property]?.includes(value)) return false;
  return true;
}

function contextHolds(w: Walk, el: Element, property: string): boolean {
  const display = cs(w, el).display;
  const parentDisplay = el.parentElement ? cs(w, el.parentElement).display : "";
  switch (property) {
    case "text-decoration-color":
    case "text-decoration-style":
      return cs(w, el).getPropertyValue("text-decoration-line") !== "none";
    case "flex-direction":
    case "flex-wrap":
    case "justify-content":
      return display.includes("flex");
    case "align-items":
    case "align-content":
    case "gap":
    case "row-gap":
    case "column-gap":
      return display.includes("flex") || display.includes("grid");
    case "grid-template-columns":
    case "grid-template-rows":
      return display.includes("grid");
    case "flex-grow":
    case "flex-shrink":
      return parentDisplay.includes("flex");
    case "align-self":
      return parentDisplay.includes("flex") || parentDisplay.includes("grid");
    case "grid-column":
    case "grid-row":
      return parentDisplay.includes("grid");
    case "border-collapse":
    case "border-spacing":
      return display.includes("table");
    default:
      return true;
  }
}

function writtenValue(w: Walk, el: Element, property: string, computedValue: string): string | null {
  const themed = themeValue(w, el, property);
  const inline = declaredInline(el, property);
  let value = themed ?? computedValue;
  if (themed === null && IMPLICIT[property]?.includes(computedValue) && inline === null) return null;
  if (property === "line-height") value = lineHeightRatio(value, cs(w, el).fontSize);
  if (SIZES.has(property) && !(property === "height" && el.localName === "hr")) {
    if (inline !== null) value = inline;
    else if (value.endsWith("px")) return null;
  }
  return absoluteUrls(value, w.base);
}

function propertyPass(w: Walk, el: Element, twin: Element): string {
  let out = "";
  const style = cs(w, el);
  for (const property of CANDIDATES) {
    if (NEVER.has(property)) continue;
    if (THEME_ONLY.has(property) && themeDeclared(w.rules, el, property, w.themeCache) === null) continue;
    if (!contextHolds(w, el, property)) continue;
    const value = style.getPropertyValue(property);
    if (!decide(w, el, twin, property, value)) continue;
    if (property === "display" && (value === "block" || value === "inline") && declaredInline(el, property) === null)
      continue;
    const written = writtenValue(w, el, property, value);
    if (written !== null) out += `${property}: ${written}; `;
  }
  return out;
}

function boxPass(w: Walk, el: Element, twin: Element): string {
  let out = "";
  const style = cs(w, el);
  for (const [group, longs] of BOXES) {
    const passes = longs.map((l) => decide(w, el, twin, l, style.getPropertyValue(l)));
    if (!passes.some(Boolean)) continue;
    const values = longs.map((l) => themeValue(w, el, l) ?? style.getPropertyValue(l));
    const [a, b, c, d] = values as [string, string, string, string];
    const pairs = group === "border-radius" ? a === c && b === d : a === c && b === d;
    if (a === b && b === c && c === d) out += `${group}: ${a}; `;
    else if (pairs) out += `${group}: ${a} ${b}; `;
    else longs.forEach((l, i) => (passes[i] ? (out += `${l}: ${values[i]}; `) : undefined));
  }
  const side = (s: CSSStyleDeclaration, name: string) => ({
    width: s.getPropertyValue(`border-${name}-width`),
    style: s.getPropertyValue(`border-${name}-style`),
    color: s.getPropertyValue(`border-${name}-color`),
  });
  const present = (x: { width: string; style: string }) => x.width !== "0px" && x.style !== "none";
  const twinStyle = cs(w, twin);
  const mine = SIDES.map((s) => side(style, s));
  const theirs = SIDES.map((s) => side(twinStyle, s));
  const write = SIDES.some((s, i) => {
    if (present(mine[i]!) !== present(theirs[i]!)) return true;
    if (!present(mine[i]!)) return false;
    return ["width", "style", "color"].some((k) =>
      decide(w, el, twin, `border-${s}-${k}`, style.getPropertyValue(`border-${s}-${k}`)),
    );
  });
  if (!write) return out;
  const same = mine.every(
    (m) => m.width === mine[0]!.width && m.style === mine[0]!.style && m.color === mine[0]!.color,
  );
  if (same) return out + `border: ${mine[0]!.width} ${mine[0]!.style} ${mine[0]!.color}; `;
  SIDES.forEach((s, i) => {
    const m = mine[i]!;
    if (present(m) === present(theirs[i]!) && !present(m)) return;
    out += `border-${s}-width: ${m.width}; border-${s}-style: ${m.style}; `;
    if (decide(w, el, twin, `border-${s}-color`, m.color)) out += `border-${s}-color: ${m.color}; `;
  });
  return out;
}

// ---------------------------------------------------------------- generated content

function unquote(text: string): string {
  return text
    .slice(1, -1)
    .replace(/\\([0-9a-fA-F]{1,6})\s?/g, (_, hex: string) => String.fromCodePoint(parseInt(hex, 16)))
    .replace(/\\(.)/g, "$1");
}

interface CounterScope {
  element: Element;
  start: number;
}

function counterEntries(value: string, defaultAmount: number): Map<string, number> {
  const out = new Map<string, number>();
  if (!value || value === "none") return out;
  const tokens = value.trim().split(/\s+/);
  for (let i = 0; i < tokens.length; i++) {
    const name = tokens[i]!;
    const next = tokens[i + 1];
    if (next !== undefined && /^-?\d+$/.test(next)) {
      out.set(name, Number(next));
      i++;
    } else out.set(name, defaultAmount);
  }
  return out;
}

function inSubtree(node: Element, ancestor: Element): boolean {
  return ancestor === node || ancestor.contains(node);
}

/** A counter's value at an element: from its scopes, outermost first. */
function counterValues(w: Walk, el: Element, name: string): number[] {
  const scopes: CounterScope[] = [];
  for (let at: Element | null = el; at; at = at.parentElement) {
    const resets = counterEntries(cs(w, at).getPropertyValue("counter-reset"), 0);
    if (resets.has(name)) scopes.unshift({ element: at, start: resets.get(name)! });
    // A reset on an earlier sibling scopes its following siblings too.
    for (let sib = at.previousElementSibling; sib; sib = sib.previousElementSibling) {
      const r = counterEntries(cs(w, sib).getPropertyValue("counter-reset"), 0);
      if (r.has(name)) {
        scopes.unshift({ element: sib, start: r.get(name)! });
        break;
      }
    }
  }
  if (!scopes.length) {
    if (name !== "list-item") return [0];
    const item = el.closest("li");
    const list = item?.parentElement;
    if (!item || !list) return [0];
    const position = Array.from(list.children)
      .filter((c) => c.localName === "li")
      .indexOf(item);
    const start = Number(list.getAttribute("start") ?? "1");
    return [(Number.isFinite(start) ? start : 1) + position];
  }
  return scopes.map((scope) => {
    let value =
      scope.start + (counterEntries(cs(w, scope.element).getPropertyValue("counter-increment"), 1).get(name) ?? 0);
    const container = scope.element.parentElement ?? scope.element;
    const walker = scope.element.ownerDocument.createTreeWalker(container, NodeFilter.SHOW_ELEMENT);
    let started = false;
    for (let node = walker.nextNode() as Element | null; node; node = walker.nextNode() as Element | null) {
      if (node === scope.element) {
        started = true;
        continue;
      }
      if (!started) continue;
      if (!inSubtree(node, container)) break;
      const nested =
        counterEntries(cs(w, node).getPropertyValue("counter-reset"), 0).has(name) &&
        node !== el &&
        !inSubtree(el, node);
      if (nested) continue;
      value += counterEntries(cs(w, node).getPropertyValue("counter-increment"), 1).get(name) ?? 0;
      if (node === el) break;
    }
    return value;
  });
}

/** The text a CSS content value shows; "" for what cannot be evaluated. */
export function evaluateContent(content: string, counter: (name: string) => number[]): string {
  const text = content.trim();
  if (/^(["']).*\1$/s.test(text) && !/^(["']).*\1\s+\S/s.test(text)) return unquote(text);
  let out = "";
  const token =
    /\s*(?:("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*')|counter\(\s*([\w-]+)\s*(?:,\s*([\w-]+)\s*)?\)|counters\(\s*([\w-]+)\s*,\s*("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*')\s*(?:,\s*([\w-]+)\s*)?\))/y;
  let i = 0;
  while (i < text.length) {
    token.lastIndex = i;
    const m = token.exec(text);
    if (!m) return "";
    if (m[1]) out += unquote(m[1]);
    else if (m[2]) {
      if (m[3] && m[3] !== "decimal") return "";
      out += String(counter(m[2]).at(-1) ?? 0);
    } else if (m[4]) {
      if (m[6] && m[6] !== "decimal") return "";
      out += counter(m[4]).join(unquote(m[5]!));
    }
    i = token.lastIndex;
    while (text[i] === " ") i++;
  }
  return out;
}

function pseudoStyleText(
  w: Walk,
  el: Element,
  pseudo: "::before" | "::after" | "::marker",
  allRules: readonly CSSStyleRule[],
): string {
  let best: { rule: CSSStyleRule; specificity: Specificity } | null = null;
  for (const rule of allRules) {
    for (const host of pseudoElementHosts(rule.selectorText, pseudo)) {
      if (!elementMatches(el, host.host)) continue;
      if (!best || compareSpecificity(host.specificity, best.specificity) > 0)
        best = { rule, specificity: host.specificity };
    }
  }
  if (!best) return "";
  const declared = declaredOf(best.rule.style);
  const computed = (el.ownerDocument.defaultView ?? w.view).getComputedStyle(el, pseudo);
  const own = cs(w, el);
  let out = "";
  for (const property of CANDIDATES) {
    if (!declared.has(property) || NEVER.has(property) || !contextHolds(w, el, property)) continue;
    let value = computed.getPropertyValue(property);
    if (!value) continue;
    if (INHERITED.has(property) && value === own.getPropertyValue(property)) continue;
    if (
      PSEUDO_DEFAULTS[property]?.includes(value) ||
      DEFAULT_ANY.has(value) ||
      DEFAULT_BY_PROPERTY[property]?.includes(value)
    )
      continue;
    if (property === "line-height") value = lineHeightRatio(value, computed.fontSize);
    if (SIZES.has(property)) {
      const d = declared.get(property)!;
      if (!/^-?[\d.]+(px)?$/.test(d)) value = d;
    }
    out += `${property}: ${absoluteUrls(value, w.base)}; `;
  }
  for (const [group, longs] of BOXES) {
    if (!longs.some((l) => declared.has(l)) && !declared.has(group)) continue;
    const values = longs.map((l) => computed.getPropertyValue(l));
    out += values.every((v) => v === values[0])
      ? `${group}: ${values[0]}; `
      : longs.map((l, i) => `${l}: ${values[i]}; `).join("");
  }
  if (
    [...declared.keys()].some((k) => k.startsWith("border")) &&
    SIDES.some(
      (s) =>
        computed.getPropertyValue(`border-${s}-width`) !== "0px" &&
        computed.getPropertyValue(`border-${s}-style`) !== "none",
    )
  ) {
    for (const s of SIDES)
      out += `border-${s}: ${computed.getPropertyValue(`border-${s}-width`)} ${computed.getPropertyValue(`border-${s}-style`)} ${computed.getPropertyValue(`border-${s}-color`)}; `;
  }
  return out;
}

function pageStyleRules(doc: Document): CSSStyleRule[] {
  const out: CSSStyleRule[] = [];
  const visit = (list: CSSRuleList) => {
    for (const rule of Array.from(list)) {
      if ("selectorText" in rule) out.push(rule as CSSStyleRule);
      if ("cssRules" in rule && (rule as CSSGroupingRule).cssRules) visit((rule as CSSGroupingRule).cssRules);
    }
  };
  for (const sheet of Array.from(doc.styleSheets)) {
    try {
      visit(sheet.cssRules);
    } catch {
      // Unreadable sheets add nothing.
    }
  }
  return out;
}

function generatedSection(doc: Document, style: string, display: string, text: string): Element {
  const section = doc.createElement("section");
  if (!/\S/.test(text.replace(/[\u200b\u00a0]/g, (c) => (c === "\u00a0" ? " " : "")))) {
    const holder = doc.createElement("div");
    holder.innerHTML = EMPTY_MARK;
    return holder.firstChild as Element;
  }
  section.setAttribute(
    "style",
    `${style}display: ${display === "none" || display === "marker" || !display ? "inline" : display};`.trim(),
  );
  section.textContent = text;
  return section;
}

function materializeGenerated(w: Walk, source: Element, target: Element, rules: readonly CSSStyleRule[]): void {
  const view = source.ownerDocument.defaultView ?? w.view;
  const counter = (name: string) => counterValues(w, source, name);
  if (source.localName === "li") {
    const marker = view.getComputedStyle(source, "::marker");
    const content = marker.getPropertyValue("content");
    if (!content || content === "normal") {
      const markerColor = marker.getPropertyValue("color");
      const itemColor = cs(w, source).color;
      if (markerColor && markerColor !== itemColor) {
        const own = (target as HTMLElement).style;
        for (const child of Array.from(target.children) as HTMLElement[])
          if (!child.style.color) child.style.color = itemColor;
        own.color = markerColor;
      }
    } else {
      const text = evaluateContent(content, counter);
      if (text) {
        let host: Element = target;
        for (
          let next = Array.from(host.children).find((c) => c.localName === "p" || c.localName === "div");
          next;
          next = Array.from(host.children).find((c) => c.localName === "p" || c.localName === "div")
        )
          host = next;
        const section = target.ownerDocument.createElement("section");
        section.setAttribute(
          "style",
          `${pseudoStyleText(w, source, "::marker", rules)}display: ${marker.display || "inline"};`,
        );
        section.textContent = text;
        host.insertBefore(section, host.firstChild);
        (target as HTMLElement).style.listStyle = "none";
      }
    }
  }
  for (const pseudo of ["::before", "::after"] as const) {
    const computed = view.getComputedStyle(source, pseudo);
    const content = computed.getPropertyValue("content");
    if (!content || content === "none" || content === "normal" || /^url\(/.test(content.trim())) continue;
    const node = generatedSection(
      target.ownerDocument,
      pseudoStyleText(w, source, pseudo, rules),
      computed.display,
      evaluateContent(content, counter),
    );
    if (pseudo === "::before") target.insertBefore(node, target.firstChild);
    else target.appendChild(node);
  }
}

// ---------------------------------------------------------------- tables of contents

function rebuildTocs(product: Element, tocs: ReadonlyArray<{ el: Element; exported: boolean }>): void {
  const used = new Map<string, number>();
  const headings: ExportHeading[] = [];
  for (const h of Array.from(product.querySelectorAll<HTMLElement>("h1, h2, h3, h4, h5, h6"))) {
    const text = (h.textContent ?? "").trim();
    if (!text) continue;
    const base = h.getAttribute("id") || slugify(text);
    const seen = used.get(base) ?? 0;
    used.set(base, seen + 1);
    const id = seen ? `${base}-${seen}` : base;
    h.setAttribute("id", id);
    h.style.scrollMarginTop = "72px";
    headings.push({ level: Number(h.localName.slice(1)), text, id });
  }
  const doc = product.ownerDocument;
  for (const { el, exported } of tocs) {
    if (!exported || !headings.length) {
      el.remove();
      continue;
    }
    const oldTop = el.querySelector("ul, ol") as HTMLElement | null;
    const oldItem = oldTop?.querySelector("li") as HTMLElement | null;
    const title = Array.from(el.children).find((c) => c.localName === "section");
    const nestedDrop = new Set([
      "max-height",
      "overflow",
      "overflow-x",
      "overflow-y",
      "scrollbar-width",
      "scrollbar-color",
      "padding",
      "padding-top",
      "padding-right",
      "padding-bottom",
      "padding-left",
    ]);
    const copyStyle = (to: HTMLElement, from: HTMLElement | null | undefined, drop: Set<string>) => {
      if (!from) return;
      for (let i = 0; i < from.style.length; i++) {
        const name = from.style.item(i);
        if (!drop.has(name)) to.style.setProperty(name, from.style.getPropertyValue(name));
      }
    };
    const build = (nodes: ReturnType<typeof tocTree>, top: boolean): HTMLElement => {
      const ul = doc.createElement("ul");
      copyStyle(ul, oldTop, top ? new Set() : nestedDrop);
      for (const node of nodes) {
        const li = doc.createElement("li");
        copyStyle(li, oldItem, new Set(["padding-left"]));
        const a = doc.createElement("a");
        a.setAttribute("href", `#${node.heading.id}`);
        a.textContent = node.heading.text;
        li.appendChild(a);
        if (node.children.length) li.appendChild(build(node.children, false));
        ul.appendChild(li);
      }
      return ul;
    };
    el.replaceChildren(...(title ? [title] : []), build(tocTree(headings), true));
  }
}

// ---------------------------------------------------------------- the extraction

function elementsOf(root: Element): Element[] {
  const out: Element[] = [root];
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_ELEMENT, {
    acceptNode: (n) => ((n as Element).localName === "script" ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT),
  });
  for (let n = walker.nextNode(); n; n = walker.nextNode()) out.push(n as Element);
  return out;
}

function buildTwin(source: Node, doc: Document): Node | null {
  if (source.nodeType === Node.TEXT_NODE) return doc.createTextNode(source.nodeValue ?? "");
  if (source.nodeType !== Node.ELEMENT_NODE || (source as Element).localName === "script") return null;
  const el = source as Element;
  const tag = twinTag(el.localName);
  const twin = el.namespaceURI === SVG_NS ? doc.createElementNS(SVG_NS, el.localName) : doc.createElement(tag);
  for (const child of Array.from(el.childNodes)) {
    const copy = buildTwin(child, doc);
    if (copy) twin.appendChild(copy);
  }
  return twin;
}

function insideSvg(el: Element, root: Element): boolean {
  for (let at: Element | null = el; at && at !== root; at = at.parentElement)
    if (at.namespaceURI === SVG_NS) return true;
  return false;
}

function rootWrapperStyle(w: Walk, twinRoot: Element): string {
  const page = w.root.closest('[data-page="ravloMDPage"]');
  const declared = new Map<string, { value: string; specificity: Specificity }>();
  for (const rule of w.rules) {
    for (const { member, specificity } of rule.members) {
      if (!elementMatches(w.root, member) && !(page && elementMatches(page, member))) continue;
      for (const [name, value] of rule.declared) {
        if (name.startsWith("--") || NEVER.has(name) || IGNORED_VALUES.has(value)) continue;
        const had = declared.get(name);
        if (!had || compareSpecificity(specificity, had.specificity) > 0) declared.set(name, { value, specificity });
      }
    }
  }
  let out = "";
  const style = cs(w, w.root);
  for (const [name, { value }] of declared) {
    if (name === "display" && (value === "block" || value === "inline")) continue;
    if (IMPLICIT[name]?.includes(value)) continue;
    out += `${name}: ${resolveVars(value, style) ?? style.getPropertyValue(name)}; `;
  }
  if (/^(flex|grid|inline-flex|inline-grid)$/.test(style.display)) {
    const twinStyle = cs(w, twinRoot);
    if (!declared.has("display")) out += `display: ${style.display}; `;
    for (const name of [
      "flex-direction",
      "flex-wrap",
      "justify-content",
      "align-items",
      "align-content",
      "gap",
      "row-gap",
      "column-gap",
      "grid-template-columns",
      "grid-template-rows",
    ]) {
      const v = style.getPropertyValue(name);
      if (
        !declared.has(name) &&
        v &&
        v !== twinStyle.getPropertyValue(name) &&
        !IMPLICIT[name]?.includes(v) &&
        !DEFAULT_ANY.has(v)
      )
        out += `${name}: ${v}; `;
    }
  }
  return out.trim();
}

/** The root's content with inline styles, before the compatibility pass. */
export function inlineStyles(root: HTMLElement): string {
  const doc = root.ownerDocument;
  const view = doc.defaultView!;
  const frame = doc.createElement("iframe");
  frame.setAttribute(
    "style",
    "position:absolute;left:-9999px;top:-9999px;width:1px;height:1px;border:0;pointer-events:none;",
  );
  frame.setAttribute("aria-hidden", "true");
  doc.body.appendChild(frame);
  try {
    const twinDoc = frame.contentDocument!;
    const twinRoot = twinDoc.createElement("section");
    for (const child of Array.from(root.childNodes)) {
      const copy = buildTwin(child, twinDoc);
      if (copy) twinRoot.appendChild(copy);
    }
    twinDoc.body.appendChild(twinRoot);
    const product = root.cloneNode(true) as HTMLElement;
    for (const script of Array.from(product.querySelectorAll("script"))) script.remove();
    const sources = elementsOf(root);
    const twins = elementsOf(twinRoot);
    const products = elementsOf(product);
    if (sources.length !== twins.length || twins.length !== products.length)
      throw new Error(
        `[inline-html] 三张配对表长度不一致（源 ${sources.length} / 纯净 ${twins.length} / 产物 ${products.length}）：按下标配对会静默截断尾部，已中止提取。`,
      );
    const w: Walk = {
      rules: themeRules(doc),
      themeCache: new Map(),
      computed: new Map(),
      root,
      view,
      base: doc.baseURI,
    };
    const tocs: Array<{ el: Element; exported: boolean }> = [];
    const dropped = new Set<number>();
    sources.forEach((source, i) => {
      const target = products[i]!;
      if (insideSvg(source, root) || source.localName === "svg") return;
      if (isDroppedFromExport(source)) {
        dropped.add(i);
        return;
      }
      const style = source.hasAttribute("data-editor-decoration")
        ? ""
        : (propertyPass(w, source, twins[i]!) + boxPass(w, source, twins[i]!)).trim();
      if (source.getAttribute("data-editor") === "toc")
        tocs.push({ el: target, exported: source.getAttribute("data-toc-export") !== "false" });
      for (const attr of Array.from(target.attributes)) {
        const name = attr.name.toLowerCase();
        if (
          name === "class" ||
          name === "id" ||
          name.startsWith("on") ||
          name.startsWith("data-") ||
          PURITY_ATTRIBUTES.has(name) ||
          name === "style"
        )
          target.removeAttribute(attr.name);
      }
      if (style) target.setAttribute("style", style);
    });
    const wrapper = doc.createElement("div");
    const wrapperStyle = rootWrapperStyle(w, twinRoot);
    if (wrapperStyle) wrapper.setAttribute("style", wrapperStyle);
    rebuildTocs(product, tocs);
    const rules = pageStyleRules(doc);
    sources.forEach((source, i) => {
      const target = products[i]!;
      if (dropped.has(i)) {
        target.remove();
        return;
      }
      if (
        i === 0 ||
        insideSvg(source, root) ||
        source.localName === "svg" ||
        (!target.isConnected && !product.contains(target))
      )
        return;
      materializeGenerated(w, source, target, rules);
    });
    for (const el of Array.from(product.querySelectorAll("*"))) {
      if (el.localName === "svg") continue;
      el.removeAttribute("xmlns");
      el.removeAttribute("xmlns:xlink");
    }
    wrapper.innerHTML = product.innerHTML;
    return wrapper.outerHTML;
  } finally {
    frame.remove();
  }
}

function contentSize(view: unknown): number | null {
  try {
    return (view as { state: { doc: { content: { size: number } } } }).state.doc.content.size;
  } catch {
    return null;
  }
}

function undoSafely(undo: (() => void) | void | null | undefined, message: string): void {
  try {
    undo?.();
  } catch (error) {
    rawLog.error(message, error);
  }
}

/** The open document as inline-style HTML in WeChat's dialect. */
export async function extractInlineHtml(prepare?: PreparatoryChange): Promise<InlineResult> {
  const view = editorPort().editorManager.getState().view;
  const root = view?.dom as HTMLElement | undefined;
  if (!view || !root || root.getAttribute("data-editor") !== "ravloMDEditor")
    return { ok: false, reason: "editor-not-ready" };
  const size = contentSize(view);
  if (size !== null && size <= 4) return { ok: false, reason: "content-empty" };
  // A long document's blocks far from the view are drawn for the copy.
  const restoreWindow = drawWholeDocument(view);
  let html = "";
  let report: { autoFixes: string[]; manualWarnings: string[] } | null = null;
  let failures: UnrenderedBlock[];
  try {
    // Blocks still waiting to come near the view are rendered first, and every
    // block's render is awaited: the copy holds what the editor shows everywhere.
    failures = (await renderRichBlocks(root)).map(({ kind, source, message }) => ({ kind, source, message }));
    // The editor must not read the temporary changes as edits of the document.
    const observer = (view as unknown as { domObserver?: { stop(): void; start(): void } }).domObserver;
    observer?.stop();
    let restoreDiagrams: (() => void) | null = null;
    let undoPrepared: (() => void) | void = undefined;
    try {
      restoreDiagrams = await rerenderDiagrams(view, root);
      undoPrepared = prepare?.(root);
      // The copy carries the light colours: the editor's dark-mode palette is
      // turned off while the styles are read (synchronously, so nothing paints).
      root.setAttribute("data-light-palette", "");
      let inlined: string;
      try {
        inlined = inlineStyles(root);
      } finally {
        root.removeAttribute("data-light-palette");
      }
      const compat = toWechatCompatibleHtml(inlined);
      html = compat.html;
      report = compat;
    } finally {
      undoSafely(undoPrepared, "[inline-html] 提取前加工的复原失败");
      undoSafely(restoreDiagrams, "[inline-html] 图表复原失败");
      observer?.start();
    }
  } finally {
    restoreWindow();
  }
  if (!html.trim()) return { ok: false, reason: "extract-empty" };
  if (report && (report.autoFixes.length || report.manualWarnings.length)) {
    const lines = ["[inline-html] 内联产物整备报告："];
    if (report.autoFixes.length) lines.push(`  自动修正 ${report.autoFixes.length} 项`);
    if (report.manualWarnings.length) lines.push(`  需人工确认 ${report.manualWarnings.length} 项`);
    rawLog.info(lines.join("\n"));
  }
  return { ok: true, html, failures };
}
