// The cleaning copy: the editor's rendered DOM copied without the editor's
// own machinery (chrome, decorations, placeholders, ProseMirror's helper
// nodes and classes, editing attributes), without scripts and event
// handlers, and without addresses that would run code. Inline styles stay
// only inside formulas and diagrams, whose look depends on them.

/** Attributes of editing only, never written into an export. */
export const PURITY_ATTRIBUTES: ReadonlySet<string> = new Set([
  "contenteditable",
  "draggable",
  "spellcheck",
  "tabindex",
  "role",
  "data-editor-chrome",
  "data-editor-decoration",
  "data-editor-placeholder",
]);

const REMOVED_ATTRIBUTES: ReadonlySet<string> = new Set([
  "data-language-pending",
  "data-raw-code",
  "data-show-line-number",
  "data-node-view-wrapper",
  "data-node-view-content",
  "style",
]);

/** Kinds whose subtrees keep their inline styles and style elements. */
export const STYLED_KINDS: ReadonlySet<string> = new Set(["math-inline", "math-block", "mermaid"]);

const URL_ATTRIBUTES: ReadonlySet<string> = new Set([
  "href",
  "xlink:href",
  "src",
  "action",
  "formaction",
  "poster",
  "data",
]);
const RUNS_CODE = /^\s*(?:javascript|vbscript):|^\s*data:text\/html/i;

export const SVG_NS = "http://www.w3.org/2000/svg";
const XHTML_NS = "http://www.w3.org/1999/xhtml";

/** Whether an address, once followed, would run code in the page that shows it. */
export function runsCode(value: string): boolean {
  // Blanks and control characters inside the scheme are ignored by browsers.
  return RUNS_CODE.test(value.replace(/[\u0000-\u0020]+/g, ""));
}

/** Editor elements that no export shows: chrome, hidden ones, ProseMirror's helpers, inputs. */
export function isDroppedFromExport(el: Element): boolean {
  const tag = el.localName.toLowerCase();
  return (
    el.hasAttribute("data-editor-chrome") ||
    el.getAttribute("data-visible") === "false" ||
    el.hasAttribute("hidden") ||
    (tag === "img" && el.classList.contains("ProseMirror-separator")) ||
    tag === "input" ||
    el.classList.contains("ProseMirror-gapcursor")
  );
}

export function keptClasses(value: string): string {
  return value
    .split(/\s+/)
    .filter((c) => c && c !== "ProseMirror" && !c.startsWith("ProseMirror-"))
    .join(" ");
}

function copyAttributes(from: Element, to: Element, styled: boolean): void {
  const svg = from.namespaceURI === SVG_NS;
  for (const attr of Array.from(from.attributes)) {
    const name = attr.name.toLowerCase();
    if (name.startsWith("on")) continue;
    if (PURITY_ATTRIBUTES.has(name) && !(name === "role" && svg)) continue;
    if (name === "style" ? !styled : REMOVED_ATTRIBUTES.has(name)) continue;
    if (URL_ATTRIBUTES.has(name) && runsCode(attr.value)) continue;
    let value = attr.value;
    if (name === "class") {
      value = keptClasses(value);
      if (!value) continue;
    }
    if (attr.namespaceURI) to.setAttributeNS(attr.namespaceURI, attr.name, value);
    else to.setAttribute(attr.name, value);
  }
}

/** What stands in the copy for an element instead of its cleaned copy; null: the element is copied. */
export type CopyReplacement = (el: Element) => Node[] | null;

/** The cleaned copies of a node (none, one, or a decoration's children), made in `doc`. */
export function cleanCopy(node: Node, doc: Document, styled = false, replace?: CopyReplacement): Node[] {
  if (node.nodeType === Node.TEXT_NODE) return [doc.createTextNode(node.nodeValue ?? "")];
  if (node.nodeType !== Node.ELEMENT_NODE) return [];
  const el = node as Element;
  const replaced = replace?.(el);
  if (replaced) return replaced;
  const tag = el.localName.toLowerCase();
  if (tag === "script") return [];
  if (tag === "style" && !styled) return [];
  if (el.hasAttribute("data-editor-decoration")) return cleanChildren(el, doc, styled, replace);
  if (isDroppedFromExport(el)) return [];
  const ns = el.namespaceURI;
  const copy = ns && ns !== XHTML_NS ? doc.createElementNS(ns, el.localName) : doc.createElement(el.localName);
  const inner = styled || STYLED_KINDS.has(el.getAttribute("data-editor") ?? "");
  copyAttributes(el, copy, inner);
  for (const child of cleanChildren(el, doc, inner, replace)) copy.appendChild(child);
  return [copy];
}

function cleanChildren(el: Element, doc: Document, styled: boolean, replace?: CopyReplacement): Node[] {
  return Array.from(el.childNodes).flatMap((child) => cleanCopy(child, doc, styled, replace));
}

const SVG_NOISE = new Set(["title", "desc", "metadata"]);

/** Removes comments, blank text and title, desc and metadata elements inside every svg of the root. */
export function tidySvgs(root: ParentNode): void {
  const tidy = (node: Node) => {
    for (const child of Array.from(node.childNodes)) {
      if (child.nodeType === Node.COMMENT_NODE) child.remove();
      else if (child.nodeType === Node.TEXT_NODE && !(child.nodeValue ?? "").trim()) child.remove();
      else if (child.nodeType === Node.ELEMENT_NODE) {
        if (SVG_NOISE.has((child as Element).localName.toLowerCase())) child.remove();
        else tidy(child);
      }
    }
  };
  for (const svg of root.querySelectorAll("svg")) tidy(svg);
}
