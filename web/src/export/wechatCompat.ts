// The WeChat compatibility pass, applied to every inline-style extraction:
// the WeChat article editor keeps only a narrow dialect of HTML (few tags, no
// classes or ids, no positioning, code lines it re-flows), so the HTML is
// rewritten into that dialect. It never fails; what it changed and what a
// person should look at are reported as notes.

export interface CompatibilityResult {
  html: string;
  autoFixes: string[];
  manualWarnings: string[];
}

const KEPT = new Set([
  "section",
  "p",
  "blockquote",
  "ul",
  "ol",
  "li",
  "table",
  "thead",
  "tbody",
  "tfoot",
  "tr",
  "td",
  "th",
  "pre",
  "h1",
  "h2",
  "h3",
  "h4",
  "h5",
  "h6",
  "span",
  "strong",
  "em",
  "b",
  "i",
  "u",
  "a",
  "code",
  "sub",
  "sup",
  "small",
  "mark",
  "abbr",
  "time",
  "img",
  "hr",
  "br",
]);
const TO_SPAN = new Set(["del", "s", "strike", "ins", "kbd", "cite", "q", "samp", "var", "font"]);
/** Pictures, formulas and embedded media: copied with their markup as it is. */
export const EMBEDDED_TAGS = [
  "svg",
  "path",
  "g",
  "circle",
  "rect",
  "line",
  "polyline",
  "polygon",
  "ellipse",
  "text",
  "defs",
  "use",
  "clippath",
  "image",
  "tspan",
  "foreignobject",
  "math",
  "mrow",
  "mi",
  "mo",
  "mn",
  "msup",
  "msub",
  "mfrac",
  "video",
  "audio",
  "source",
  "track",
  "canvas",
  "iframe",
  "embed",
  "object",
  "param",
];
const AS_IS = new Set(EMBEDDED_TAGS);
const UNWRAPPED = "mjx-container";
const ENSP = "\uE002";

interface Notes {
  fixes: Set<string>;
  warnings: Set<string>;
}

/** Declarations of a style attribute, split at ";" outside parentheses and quotes. */
export function parseDeclarations(style: string): Array<[string, string]> {
  const parts: string[] = [];
  let depth = 0;
  let quote: string | null = null;
  let start = 0;
  for (let i = 0; i < style.length; i++) {
    const c = style[i]!;
    if (quote) {
      if (c === "\\") i++;
      else if (c === quote) quote = null;
    } else if (c === '"' || c === "'") quote = c;
    else if (c === "(") depth++;
    else if (c === ")") depth = Math.max(0, depth - 1);
    else if (c === ";" && depth === 0) {
      parts.push(style.slice(start, i));
      start = i + 1;
    }
  }
  parts.push(style.slice(start));
  const out: Array<[string, string]> = [];
  for (const part of parts) {
    const colon = part.indexOf(":");
    if (colon < 0) continue;
    const name = part.slice(0, colon).trim().toLowerCase();
    const value = part.slice(colon + 1).trim();
    if (name) out.push([name, value]);
  }
  return out;
}

export const writeDeclarations = (declarations: ReadonlyArray<[string, string]>) =>
  declarations.map(([n, v]) => `${n}: ${v}`).join("; ");

function copyAttributes(from: Element, to: Element, drop: (name: string) => boolean): void {
  for (const attr of Array.from(from.attributes)) {
    if (drop(attr.name.toLowerCase())) continue;
    if (attr.namespaceURI) to.setAttributeNS(attr.namespaceURI, attr.name, attr.value);
    else to.setAttribute(attr.name, attr.value);
  }
}

const isBlank = (text: string) => !/\S/.test(text);

function splitCodeLines(container: Element, doc: Document, notes: Notes): void {
  for (const pre of Array.from(container.querySelectorAll("pre"))) {
    const code = Array.from(pre.children).find((c) => c.localName === "code");
    if (!code) continue;
    const lines = code.innerHTML.split(/\r?\n/);
    if (lines.length && isBlank(lines[lines.length - 1]!.replace(/<[^>]*>/g, ""))) lines.pop();
    if (lines.length <= 1) continue;
    const base = parseDeclarations(code.getAttribute("style") ?? "");
    const extra: Array<[string, string]> = base.some(([n]) => n === "white-space") ? [] : [["white-space", "nowrap"]];
    const style = writeDeclarations([...base, ...extra, ["display", "flex"]]);
    const replacement: Node[] = [];
    lines.forEach((line, i) => {
      if (i > 0) replacement.push(doc.createTextNode("\n"));
      const one = doc.createElement("code");
      copyAttributes(code, one, (name) => name === "style");
      one.setAttribute("style", style);
      one.innerHTML = line;
      replacement.push(one);
    });
    code.replaceWith(...replacement);
    notes.fixes.add("<code> 拆分多行 (微信换行兼容)");
  }
}

function deepCopyAsIs(el: Element): Element {
  const copy = el.cloneNode(true) as Element;
  for (const node of [copy, ...Array.from(copy.querySelectorAll("*"))]) {
    for (const attr of Array.from(node.attributes)) {
      const name = attr.name.toLowerCase();
      if (name.startsWith("on") || (el.localName.toLowerCase() !== "svg" && (name === "class" || name === "id")))
        node.removeAttribute(attr.name);
    }
  }
  return copy;
}

function convert(node: Node, doc: Document, inCode: boolean, notes: Notes): Node[] {
  if (node.nodeType === Node.TEXT_NODE) {
    const text = node.nodeValue ?? "";
    if (text === "") return [];
    if (isBlank(text) || inCode) return [doc.createTextNode(text)];
    const leaf = doc.createElement("span");
    leaf.setAttribute("leaf", "");
    leaf.textContent = text;
    return [leaf];
  }
  if (node.nodeType !== Node.ELEMENT_NODE) return [];
  const el = node as Element;
  const tag = el.localName.toLowerCase();
  if (tag === UNWRAPPED) {
    notes.fixes.add("剥 <mjx-container> 包裹（行内公式不再被转成块级 section）");
    return Array.from(el.childNodes).flatMap((c) => convert(c, doc, inCode, notes));
  }
  if (AS_IS.has(tag)) return [deepCopyAsIs(el)];
  let target = tag;
  if (!KEPT.has(tag)) {
    target = TO_SPAN.has(tag) ? "span" : "section";
    notes.fixes.add(target === "section" ? `<${tag}> 转换为 <section>` : `<${tag}> 转换为 <${target}>`);
  }
  const copy = doc.createElement(target);
  copyAttributes(el, copy, (name) => name.startsWith("on") || name === "class" || name === "id" || name === "leaf");
  const code = inCode || target === "code";
  const children = Array.from(el.childNodes).flatMap((c) => convert(c, doc, code, notes));
  if (target === "code" && children.length) {
    const leaf = doc.createElement("span");
    leaf.setAttribute("leaf", "");
    leaf.append(...children);
    copy.appendChild(leaf);
    notes.fixes.add("<code> 内容包入 <span leaf>（微信保留代码文字）");
  } else copy.append(...children);
  return [copy];
}

const POSITIONED = new Set(["absolute", "fixed"]);
const OFFSETS = new Set(["top", "right", "bottom", "left"]);

function tidyStyle(el: Element, notes: Notes): void {
  const style = el.getAttribute("style");
  if (style === null) return;
  const tag = el.localName.toLowerCase();
  let declarations = parseDeclarations(style);
  let changed = false;
  const position = declarations
    .find(([n]) => n === "position")?.[1]
    .replace(/\s*!important\s*$/i, "")
    .toLowerCase();
  if (position && POSITIONED.has(position)) {
    declarations = declarations.filter(([n]) => n !== "position" && !OFFSETS.has(n));
    notes.fixes.add("清理 absolute/fixed 定位属性 (微信不支持)");
    changed = true;
  }
  declarations = declarations.map(([name, raw]) => {
    let value = raw.replace(/\s*!important\s*$/i, "");
    if (name === "text-align" && value === "start") value = "left";
    if (name === "text-align" && value === "end") value = "right";
    if (value !== raw) changed = true;
    return [name, value] as [string, string];
  });
  for (const [name, value] of declarations) {
    const v = value.toLowerCase();
    if (tag === "img" && name === "opacity" && Number(v) === 0) notes.warnings.add("<img> opacity:0 可能被判定为遮盖");
    if (name === "line-height" && (v === "0" || v === "0px")) notes.warnings.add(`<${tag}> line-height:0 导致行重叠`);
    if (name === "height" && (v === "0" || v === "0px")) notes.warnings.add(`<${tag}> height:0 移动端不可见`);
    const px = /^(\d+(?:\.\d+)?)px$/.exec(v);
    if (name === "width" && px && Number(px[1]) > 400) notes.warnings.add(`<${tag}> width:${value} 破坏响应式`);
    if (name === "font-family") notes.warnings.add(`<${tag}> font-family 建议删除以保持平台一致性`);
  }
  if (!changed) return;
  if (declarations.length) el.setAttribute("style", writeDeclarations(declarations));
  else el.removeAttribute("style");
}

const isSpan = (node: Node | null): node is Element =>
  node !== null && node.nodeType === Node.ELEMENT_NODE && (node as Element).localName === "span";

/** Blank text right before a span goes into the span's start, from the outside in. */
function moveBlanksIntoSpans(parent: Element, doc: Document): void {
  for (const node of Array.from(parent.childNodes)) {
    const next = node.nextSibling;
    if (node.nodeType !== Node.TEXT_NODE || !isSpan(next)) continue;
    const text = node.nodeValue ?? "";
    const tail = /\s+$/.exec(text)?.[0] ?? "";
    if (!tail) continue;
    next.insertBefore(doc.createTextNode(tail), next.firstChild);
    if (tail.length === text.length) node.remove();
    else node.nodeValue = text.slice(0, text.length - tail.length);
  }
  // A span that holds only white space joins the span before it.
  for (const node of Array.from(parent.children)) {
    const prev = node.previousSibling;
    if (node.localName !== "span" || !isSpan(prev)) continue;
    const text = node.textContent ?? "";
    if (text === "" || /\S/.test(text) || node.children.length) continue;
    prev.appendChild(doc.createTextNode(text));
    node.remove();
  }
  for (const child of Array.from(parent.children)) moveBlanksIntoSpans(child, doc);
}

/**
 * Spacing inside code as WeChat keeps it: blanks moved into the spans (it
 * drops blank text between elements), then, once nothing moves any more,
 * every tab as four spaces and every blank as an en space at any depth.
 */
function fixCodeSpacing(code: Element, doc: Document): void {
  moveBlanksIntoSpans(code, doc);
  const walker = doc.createTreeWalker(code, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode())
    node.nodeValue = (node.nodeValue ?? "").replace(/\t/g, "    ").replace(/\s/g, ENSP);
}

/** The HTML in the WeChat editor's dialect, with what was fixed and what to check. */
export function toWechatCompatibleHtml(html: string): CompatibilityResult {
  const doc = new DOMParser().parseFromString("<!doctype html><html><body></body></html>", "text/html");
  const container = doc.createElement("div");
  container.innerHTML = html;
  const notes: Notes = { fixes: new Set(), warnings: new Set() };
  splitCodeLines(container, doc, notes);
  const section = doc.createElement("section");
  for (const child of Array.from(container.childNodes)) section.append(...convert(child, doc, false, notes));
  for (const span of Array.from(section.querySelectorAll("code span[style]:not([textstyle])")))
    span.setAttribute("textstyle", "");
  for (const el of Array.from(section.querySelectorAll("[style]"))) tidyStyle(el, notes);
  for (const code of Array.from(section.querySelectorAll("code"))) fixCodeSpacing(code, doc);
  return {
    html: section.innerHTML.split(ENSP).join("&ensp;"),
    autoFixes: [...notes.fixes],
    manualWarnings: [...notes.warnings],
  };
}
