// Editor document to Markdown in normalised form: document to syntax tree,
// tidying, the remark stringifier with the document's writing style, and a
// line-wise post-pass. Untouched blocks never come here (see fidelity.ts).

import type { Mark, Node, Schema } from "prosemirror-model";
import type {
  Code,
  Definition,
  FootnoteDefinition,
  Nodes as MdNode,
  Parent,
  Parents,
  PhrasingContent,
  Root,
  RootContent,
} from "mdast";
import { defaultHandlers, type Info, type State } from "mdast-util-to-markdown";
import { unified, type Processor } from "unified";
import remarkStringify, { type Options as StringifyOptions } from "remark-stringify";
import remarkGfm from "remark-gfm";
import type { EditorContext } from "./context";
import { forEachMark, forEachNode, markdownStyleSlice, remarkPluginsSlice } from "./schema";
import { formatDirective } from "./dialect/comments";
import { outsideFences, fencedRegions, classifyFenceLines } from "./fences";
import { codeSpans, pickJoiner, insertJoiners, replaceHighlights } from "./preprocess";
import type { Issue, MarkExtension, MarkdownStyle, NodeExtension, SerializerState } from "./types";
import { scopedLog } from "../base/logger";
const log = scopedLog("markdown");

export interface WriteOptions {
  linkStyle?: "inline" | "reference";
  optimization?: { trimSpaces?: boolean };
  /** False leaves the footnote definitions out (block fidelity places them itself). */
  footnoteDefinitions?: boolean;
}

export interface WriteResult {
  markdown: string;
  degraded: boolean;
  issues: Issue[];
  error?: unknown;
  /** Lower-cased labels of the footnote and link definitions this write produced. */
  definitions: string[];
}

// ---------------------------------------------------------------- document to tree

const HTML_TAG_OF: Record<string, string> = { superscript: "sup", subscript: "sub" };

function textOf(node: Node): string {
  return node.textContent;
}

/** Inline nodes as tree nodes plus the marks still to wrap around them. */
interface Piece {
  nodes: MdNode[];
  marks: readonly Mark[];
}

/** HTML read from the file: written back as it stands, never escaped or re-indented. */
function htmlSource(value: string, inline = false): MdNode {
  return { type: "html", value, data: { verbatim: true, inline } } as MdNode;
}

class MdastSerializer implements SerializerState {
  readonly issues: Issue[] = [];
  private readonly footnotes = new Map<string, FootnoteDefinition>();
  private readonly links = new Map<string, Definition>();
  private readonly nodeSerializers: Map<string, NonNullable<NodeExtension["serializer"]>>;
  private readonly markExts: Map<string, MarkExtension>;

  constructor(
    readonly schema: Schema,
    readonly linkStyle: "inline" | "reference",
    context: EditorContext,
  ) {
    this.nodeSerializers = new Map();
    for (const ext of forEachNode(context, (n) => n))
      if (ext.serializer) this.nodeSerializers.set(ext.name, ext.serializer);
    this.markExts = new Map(forEachMark(context, (m) => [m.name, m] as const));
  }

  get definitionLabels(): string[] {
    return [...this.footnotes.keys(), ...this.links.keys()];
  }

  addFootnoteDefinition(identifier: string, content: string): void {
    const key = identifier.toLowerCase();
    if (this.footnotes.has(key)) return;
    this.footnotes.set(key, {
      type: "footnoteDefinition",
      identifier: key,
      label: identifier,
      children: [{ type: "paragraph", children: content ? [{ type: "text", value: content }] : [] }],
    });
  }

  addDefinition(definition: Definition): void {
    const key = definition.identifier.toLowerCase();
    if (!this.links.has(key)) this.links.set(key, definition);
  }

  private issue(reason: string, nodeType: string, error?: unknown) {
    log.warn(`序列化降级（${reason} / ${nodeType}）：产物不再等价于文档`, error ?? "");
    this.issues.push({ reason, nodeType, error });
  }

  root(doc: Node, footnoteDefinitions = true): Root {
    const children = this.blocks(doc) as RootContent[];
    const footnotes = footnoteDefinitions ? [...this.footnotes.values()] : [];
    if (!footnoteDefinitions) this.footnotes.clear();
    return { type: "root", children: [...children, ...footnotes, ...this.links.values()] };
  }

  blocks(node: Node): MdNode[] {
    const out: MdNode[] = [];
    node.forEach((child) => {
      const converted = this.block(child);
      if (Array.isArray(converted)) out.push(...converted);
      else if (converted) out.push(converted);
    });
    return out;
  }

  private block(node: Node): MdNode | MdNode[] | null {
    const custom = this.nodeSerializers.get(node.type.name);
    if (custom) {
      try {
        const result = custom(node, this);
        if (result !== undefined) return result;
      } catch (error) {
        this.issue("node-serializer-failed", node.type.name, error);
      }
    }
    const name = node.type.name;
    switch (name) {
      case "paragraph":
        return { type: "paragraph", children: this.phrasing(node, true) as PhrasingContent[] };
      case "heading":
        return {
          type: "heading",
          depth: Math.min(6, Math.max(1, node.attrs.level || 1)) as 1,
          children: this.phrasing(node, true) as PhrasingContent[],
        };
      case "blockquote":
        return { type: "blockquote", children: this.blocks(node) as never };
      case "bullet_list":
      case "ordered_list": {
        const items = this.blocks(node) as Array<{ spread?: boolean }>;
        const spread = items.some((i) => i.spread);
        return name === "ordered_list"
          ? ({ type: "list", ordered: true, start: node.attrs.order ?? 1, spread, children: items } as MdNode)
          : ({ type: "list", ordered: false, spread, children: items } as MdNode);
      }
      case "list_item": {
        let children = this.blocks(node);
        const checked = node.attrs.checked;
        if (checked !== null && checked !== undefined) {
          // An empty task item keeps its box only with some content.
          children = children.map((c) =>
            c.type === "paragraph" && c.children.length === 0
              ? { ...c, children: [{ type: "text", value: "\u200B" }] }
              : c,
          );
          if (!children.length) children = [{ type: "paragraph", children: [{ type: "text", value: "\u200B" }] }];
        }
        const spread = children.filter((c) => c.type !== "list").length > 1;
        return { type: "listItem", checked: checked ?? null, spread, children: children as never };
      }
      case "code_block": {
        const code: MdNode = { type: "code", lang: node.attrs.params || null, meta: null, value: textOf(node) };
        if (node.attrs.showLang === false)
          code.data = { meta: { showLang: false, _nodeTypeName: "codeBlock" } } as never;
        return code;
      }
      case "hr":
        return { type: "thematicBreak" };
      case "table":
        return this.table(node);
      case "html":
        return { type: "html", value: node.attrs.value };
      case "html_block":
        return node.textContent ? htmlSource(node.textContent) : null;
      default:
        if (node.isInline) return { type: "paragraph", children: this.inline(node).nodes as PhrasingContent[] };
        this.issue("unhandled-node-type", name);
        log.warn(`未处理的节点类型: ${name}，已降级为文本保留其内容`);
        return { type: "paragraph", children: [{ type: "text", value: textOf(node) }] };
    }
  }

  private table(node: Node): MdNode {
    const align: Array<"center" | "right" | null> = [];
    node.firstChild?.forEach((cell) => {
      const a = cell.attrs.align;
      align.push(a === "center" || a === "right" ? a : null);
    });
    const rows: MdNode[] = [];
    node.forEach((row) => {
      const cells: MdNode[] = [];
      row.forEach((cell) => {
        const children: PhrasingContent[] = [];
        cell.forEach((para, _offset, index) => {
          if (index > 0) children.push({ type: "html", value: "<br>" });
          const inline =
            para.type.name === "html_block"
              ? [htmlSource(para.textContent, true)]
              : para.isTextblock
                ? this.phrasing(para, false)
                : [{ type: "text", value: textOf(para) } as PhrasingContent];
          for (const child of inline)
            children.push(child.type === "break" ? { type: "html", value: "<br>" } : (child as PhrasingContent));
        });
        cells.push({ type: "tableCell", children });
      });
      rows.push({ type: "tableRow", children: cells as never });
    });
    return { type: "table", align, children: rows as never };
  }

  /** Inline content; a break that ends the block is written as "<br>" so it survives. */
  phrasing(node: Node, blockEnd = false): MdNode[] {
    const pieces: Piece[] = [];
    node.forEach((child) => pieces.push(this.inline(child)));
    const out = this.nest(pieces, 0, pieces.length, []);
    const breakAs = (i: number) => {
      const n = out[i];
      if (n.type === "break") out[i] = { type: "html", value: "<br>" };
    };
    if (node.type.name === "heading") out.forEach((_, i) => breakAs(i));
    else if (blockEnd) {
      for (let i = out.length - 1; i >= 0; i--) {
        const n = out[i];
        if (n.type === "text" && !n.value.trim()) continue;
        if (n.type !== "break") break;
        breakAs(i);
      }
    }
    return out;
  }

  /** One inline node as tree nodes, with the marks still to wrap around them. */
  private inline(node: Node): Piece {
    const marks = node.marks;
    if (node.isText) {
      const text = node.text ?? "";
      const leaf = marks.find((m) => m.type.name === "code" || m.type.name === "html_inline");
      const rest = leaf ? marks.filter((m) => m !== leaf) : marks;
      if (!leaf) return { nodes: [{ type: "text", value: text }], marks };
      return {
        nodes: [leaf.type.name === "code" ? { type: "inlineCode", value: text } : htmlSource(text, true)],
        marks: rest,
      };
    }
    if (node.type.name === "hard_break")
      return { nodes: [node.attrs.html ? htmlSource(node.attrs.html, true) : { type: "break" }], marks };
    const custom = this.nodeSerializers.get(node.type.name);
    let result: MdNode | MdNode[] | null | undefined;
    if (custom) {
      try {
        result = custom(node, this);
      } catch (error) {
        this.issue("node-serializer-failed", node.type.name, error);
      }
    }
    if (result === undefined) {
      if (node.type.name === "html") result = { type: "html", value: node.attrs.value };
      else if (node.type.name === "image")
        result = { type: "image", url: node.attrs.src, alt: node.attrs.alt, title: node.attrs.title };
      else {
        this.issue("unhandled-node-type", node.type.name);
        result = { type: "text", value: node.textContent };
      }
    }
    if (result === null) return { nodes: [], marks: [] };
    if (Array.isArray(result)) return { nodes: result, marks: [] };
    return { nodes: [result], marks };
  }

  /**
   * Wraps pieces[from, to) in their marks, each mark once around the whole
   * run of pieces it covers, so a link holding code or emphasis stays one
   * link and emphasis around a link stays one span. At each point the mark
   * with the longest run goes outermost; of marks that cover the same run,
   * sup and sub go outside, then the schema's mark order, a link inside the
   * others (`**[x](u)**`, `<sup>[1](#n)</sup>`, as such text is usually
   * written). Where two runs overlap without nesting, which Markdown cannot
   * write, a link is never cut: the other mark closes before the link and
   * opens again inside it.
   */
  private nest(pieces: readonly Piece[], from: number, to: number, open: readonly Mark[]): MdNode[] {
    const out: MdNode[] = [];
    const pending = (i: number) => pieces[i].marks.filter((m) => !m.isInSet(open));
    const isLink = (m: Mark) => m.type.name === "link";
    const runEnd = (mark: Mark, k: number) => {
      let e = k + 1;
      while (e < to && mark.isInSet(pieces[e].marks)) e++;
      return e;
    };
    // A run of another mark must not end inside a link that starts within it.
    const clipAtLinks = (k: number, e: number) => {
      for (let p = k + 1; p < e; p++) {
        const link = pieces[p].marks.find(isLink);
        if (!link || link.isInSet(open) || link.isInSet(pieces[p - 1].marks)) continue;
        if (runEnd(link, p) > e) return p;
      }
      return e;
    };
    let k = from;
    while (k < to) {
      const marks = pending(k);
      if (!marks.length) {
        out.push(...pieces[k].nodes);
        k++;
        continue;
      }
      const rank = (m: Mark) => (m.type.name === "sup" || m.type.name === "sub" ? 0 : isLink(m) ? 2 : 1);
      const ordered = [...marks].sort((a, b) => rank(a) - rank(b));
      let best = ordered[0];
      let bestEnd = k;
      for (const mark of ordered) {
        const end = isLink(mark) ? runEnd(mark, k) : clipAtLinks(k, runEnd(mark, k));
        if (end > bestEnd) {
          best = mark;
          bestEnd = end;
        }
      }
      const inner = this.nest(pieces, k, bestEnd, [...open, best]);
      const wrapped = inner.length ? this.wrapMark(best, inner) : null;
      if (wrapped) out.push(wrapped);
      else out.push(...inner);
      k = bestEnd;
    }
    return out;
  }

  private wrapMark(mark: Mark, children: MdNode[]): MdNode | null {
    const name = mark.type.name;
    const ext = this.markExts.get(name);
    if (ext?.md?.kind === "htmlTag" && ext.remarkType)
      return { type: ext.remarkType, children, data: { htmlTag: ext.md.tag } } as never;
    if (ext?.serializer) {
      try {
        const result = ext.serializer(mark, children, this);
        if (result) return result;
      } catch (error) {
        this.issue("mark-serializer-failed", name, error);
      }
    }
    switch (name) {
      case "strong":
        return { type: "strong", children: children as PhrasingContent[] };
      case "em":
        return { type: "emphasis", children: children as PhrasingContent[] };
      case "strike_through":
        return { type: "delete", children: children as PhrasingContent[] };
      case "link": {
        const href = String(mark.attrs.href ?? "");
        if (this.linkStyle === "reference" && mark.attrs.referenceId) {
          const label = String(mark.attrs.referenceId);
          this.addDefinition({
            type: "definition",
            identifier: label.toLowerCase(),
            label,
            url: href,
            title: mark.attrs.title ?? null,
          });
          return {
            type: "linkReference",
            identifier: label.toLowerCase(),
            label,
            referenceType: "full",
            children: children as PhrasingContent[],
          };
        }
        return { type: "link", url: href, title: mark.attrs.title ?? null, children: children as PhrasingContent[] };
      }
      default:
        if (HTML_TAG_OF[name]) return { type: name, children } as never;
        this.issue("unhandled-mark", name);
        log.warn(`未找到标记 "${name}" 的序列化器`);
        return null;
    }
  }
}

// ---------------------------------------------------------------- tidying

const CONTAINERS = new Set(["paragraph", "heading", "blockquote", "listItem", "tableCell", "tableHeader"]);
const FORMATTING = new Set(["strong", "emphasis", "delete"]);
const isWs = (n: MdNode) => n.type === "text" && /^\s*$/.test(n.value);

function mergeRuns(kids: MdNode[]): MdNode[] {
  const out: MdNode[] = [];
  for (let i = 0; i < kids.length; i++) {
    const node = kids[i];
    if (!FORMATTING.has(node.type)) {
      out.push(node);
      continue;
    }
    const merged = { ...(node as Parent), children: [...(node as Parent).children] } as Parent;
    let j = i + 1;
    while (j < kids.length) {
      if (kids[j].type === node.type) {
        merged.children.push(...(kids[j] as Parent).children);
        j++;
        continue;
      }
      let k = j;
      while (k < kids.length && isWs(kids[k])) k++;
      if (k > j && k < kids.length && kids[k].type === node.type) {
        merged.children.push(...(kids.slice(j, k) as never[]), ...(kids[k] as Parent).children);
        j = k + 1;
        continue;
      }
      break;
    }
    merged.children = mergeRuns(merged.children as MdNode[]) as never;
    out.push(merged as MdNode);
    i = j - 1;
  }
  return out;
}

function htmlPairs(kids: MdNode[]): MdNode[] {
  const out: MdNode[] = [];
  for (const node of kids) {
    const tag = (node.data as { htmlTag?: string } | undefined)?.htmlTag ?? HTML_TAG_OF[node.type];
    if (
      tag &&
      "children" in node &&
      !CONTAINERS.has(node.type) &&
      !FORMATTING.has(node.type) &&
      node.type !== "link" &&
      node.type !== "linkReference"
    ) {
      out.push({ type: "html", value: `<${tag}>` }, ...htmlPairs(node.children as MdNode[]), {
        type: "html",
        value: `</${tag}>`,
      });
      continue;
    }
    if ("children" in node) (node as Parent).children = htmlPairs((node as Parent).children as MdNode[]) as never;
    out.push(node);
  }
  return out;
}

function firstText(node: MdNode): { type: "text"; value: string } | null {
  if (node.type === "text") return node;
  if (FORMATTING.has(node.type)) {
    const kids = (node as Parent).children as MdNode[];
    return kids.length ? firstText(kids[0]) : null;
  }
  return null;
}

function lastText(node: MdNode): { type: "text"; value: string } | null {
  if (node.type === "text") return node;
  if (FORMATTING.has(node.type)) {
    const kids = (node as Parent).children as MdNode[];
    return kids.length ? lastText(kids[kids.length - 1]) : null;
  }
  return null;
}

function allText(node: MdNode): string | null {
  if (node.type === "text") return node.value;
  if (!FORMATTING.has(node.type)) return null;
  let s = "";
  for (const k of (node as Parent).children as MdNode[]) {
    const t = allText(k);
    if (t === null) return null;
    s += t;
  }
  return s;
}

function trimFormatting(kids: MdNode[]): MdNode[] {
  const out: MdNode[] = [];
  for (const node of kids) {
    if ("children" in node) (node as Parent).children = trimFormatting((node as Parent).children as MdNode[]) as never;
    if (!FORMATTING.has(node.type)) {
      out.push(node);
      continue;
    }
    const whole = allText(node);
    if (whole !== null && /^\s*$/.test(whole)) {
      if (whole) out.push({ type: "text", value: whole });
      continue;
    }
    const first = firstText(node);
    const last = lastText(node);
    const lead = first ? /^\s*/.exec(first.value)![0] : "";
    if (first && lead) first.value = first.value.slice(lead.length);
    const trail = last ? /\s*$/.exec(last.value)![0] : "";
    if (last && trail) last.value = last.value.slice(0, last.value.length - trail.length);
    if (lead) out.push({ type: "text", value: lead });
    out.push(node);
    if (trail) out.push({ type: "text", value: trail });
  }
  return out;
}

function joinTexts(kids: MdNode[]): MdNode[] {
  const out: MdNode[] = [];
  for (const node of kids) {
    const prev = out[out.length - 1];
    if (node.type === "text" && prev?.type === "text") prev.value += node.value;
    else out.push(node);
  }
  return out;
}

function tidy(tree: Root, trimSpaces: boolean): void {
  const visit = (node: MdNode) => {
    if (!("children" in node)) return;
    let kids = (node as Parent).children as MdNode[];
    kids.forEach(visit);
    if (CONTAINERS.has(node.type) || FORMATTING.has(node.type)) kids = mergeRuns(kids);
    kids = htmlPairs(kids);
    if (trimSpaces) kids = trimFormatting(kids);
    if (CONTAINERS.has(node.type)) kids = joinTexts(kids);
    if (node.type === "blockquote" || node.type === "listItem" || node.type === "root") {
      kids = kids.filter((k) => !(k.type === "paragraph" && (k.children.length === 0 || k.children.every(isWs))));
    }
    if (node.type === "listItem" && kids[0] && (kids[0].type === "text" || FORMATTING.has(kids[0].type))) {
      kids = [{ type: "paragraph", children: [kids[0] as PhrasingContent] }, ...kids.slice(1)];
    }
    (node as Parent).children = kids as never;
  };
  visit(tree);
}

/** Every node with a meta record gets its `@node:` comment right before it. */
function insertDirectives(tree: Root): void {
  const visit = (node: MdNode) => {
    if (!("children" in node)) return;
    const kids = (node as Parent).children as MdNode[];
    for (let i = 0; i < kids.length; i++) {
      const kid = kids[i];
      visit(kid);
      const meta = (kid.data as { meta?: Record<string, unknown> } | undefined)?.meta;
      if (!meta || !Object.keys(meta).length) continue;
      const directive = formatDirective(String(meta._nodeTypeName ?? kid.type), meta);
      delete (kid.data as { meta?: unknown }).meta;
      if (!directive) continue;
      kids.splice(i, 0, { type: "html", value: directive, data: { directive: true } } as MdNode);
      i++;
    }
  };
  visit(tree);
}

function trimAfterBreaks(node: MdNode): void {
  if (!("children" in node)) return;
  const kids = (node as Parent).children as MdNode[];
  for (let i = 0; i < kids.length; i++) {
    if (kids[i].type === "break" && kids[i + 1]?.type === "text") {
      const t = kids[i + 1] as { value: string };
      t.value = t.value.replace(/^[ \t\r\n]+/, "");
    }
    trimAfterBreaks(kids[i]);
  }
}

/** Heading slug: lower case, blanks to "-", only letters, digits, "_" and "-". */
export function slugify(text: string): string {
  const slug = text
    .toLowerCase()
    .trim()
    .replace(/\s+/g, "-")
    .replace(/[^\p{L}\p{N}_\s-]/gu, "")
    .replace(/-+/g, "-")
    .replace(/^-+|-+$/g, "");
  return slug || "section";
}

function tocList(doc: Node): MdNode | null {
  const headings: Array<{ level: number; text: string }> = [];
  doc.descendants((node) => {
    if (node.type.name === "heading") {
      const text = node.textContent.trim();
      if (text) headings.push({ level: node.attrs.level, text });
      return false;
    }
    return true;
  });
  if (!headings.length) return null;
  const seen = new Map<string, number>();
  type Item = { type: "listItem"; spread: false; children: MdNode[] };
  type List = { type: "list"; ordered: false; spread: false; children: Item[] };
  const root: List = { type: "list", ordered: false, spread: false, children: [] };
  const stack: Array<{ level: number; item: Item }> = [];
  for (const h of headings) {
    const base = slugify(h.text);
    const n = seen.get(base) ?? 0;
    seen.set(base, n + 1);
    const slug = n ? `${base}-${n}` : base;
    const item: Item = {
      type: "listItem",
      spread: false,
      children: [
        {
          type: "paragraph",
          children: [{ type: "link", url: "#" + slug, children: [{ type: "text", value: h.text }] }],
        },
      ],
    };
    while (stack.length && stack[stack.length - 1].level >= h.level) stack.pop();
    if (!stack.length) root.children.push(item);
    else {
      const owner = stack[stack.length - 1].item;
      let sub = owner.children.find((c) => c.type === "list") as unknown as List | undefined;
      if (!sub) owner.children.push((sub = { type: "list", ordered: false, spread: false, children: [] }) as never);
      sub.children.push(item);
    }
    stack.push({ level: h.level, item });
  }
  return root as MdNode;
}

function insertTocLists(tree: Root, doc: Node): void {
  let list: MdNode | null | undefined;
  const visit = (node: MdNode) => {
    if (!("children" in node)) return;
    const kids = (node as Parent).children as MdNode[];
    for (let i = 0; i < kids.length; i++) {
      const kid = kids[i];
      if (kid.type === "html" && (kid.data as { toc?: boolean } | undefined)?.toc) {
        if (list === undefined) list = tocList(doc);
        if (list) kids.splice(i + 1, 0, structuredClone(list));
      } else visit(kid);
    }
  };
  visit(tree);
}

// ---------------------------------------------------------------- stringify

// HTML source written during one stringify call carries these two
// noncharacters, after its first and before its last character (so the
// stringifier still sees its real edges when it escapes the neighbours), so
// that the post-pass can find it and leave it exactly as it stands.
const SOURCE_OPEN = "\uFDEE";
const SOURCE_CLOSE = "\uFDEF";
const SOURCE_TOKEN = "\uFDED";
let markSources = false;

function writeHtml(node: { value: string; data?: { verbatim?: boolean; inline?: boolean } }): string {
  let value = node.value;
  if (!node.data?.verbatim) return value.replace(/^[ \t]+/gm, "");
  // The reader takes up to three blanks off each continuation line of inline
  // HTML as the paragraph's own indentation, so a line of it that begins
  // with a blank lost exactly three: they are put back.
  if (node.data.inline && value.includes("\n")) value = value.replace(/\n(?=[ \t])/g, "\n   ");
  if (!markSources || value.length < 2) return value;
  return value[0] + SOURCE_OPEN + value.slice(1, -1) + SOURCE_CLOSE + value.slice(-1);
}

/**
 * The reader drops a fence of three backticks around nothing but blank lines,
 * so a code block without a language that holds only blanks is fenced with four.
 */
function writeCode(node: Code, parent: Parents | undefined, state: State, info: Info): string {
  const written = defaultHandlers.code(node, parent, state, info);
  if (node.lang || !/^[ \t\n]*$/.test(node.value) || !written.startsWith("```\n") || !written.endsWith("\n```"))
    return written;
  return "````" + written.slice(3, -3) + "````";
}

const gfmOptions = { stringLength: (value: string) => value.replace(/[\uFDEE\uFDEF]/g, "").length };

function stringifyOptions(style: MarkdownStyle): StringifyOptions {
  return {
    bullet: style.bullet ?? "*",
    emphasis: style.emphasis ?? "*",
    strong: style.strong ?? "*",
    fence: style.fence ?? "`",
    rule: style.thematicBreak ?? "*",
    listItemIndent: "one",
    incrementListMarker: style.incrementListMarker !== false,
    setext: style.headingStyle === "setext",
    closeAtx: style.atxClosing === true,
    handlers: {
      html: writeHtml,
      code: writeCode,
      break: () => {
        if (style.hardBreak === "spaces") return "  \n";
        if (style.hardBreak === "html") return "<br>";
        return "\\\n";
      },
    } as never,
    join: [
      (left: MdNode, right: MdNode) => {
        if (
          left.type === "html" &&
          (left.data as { directive?: boolean } | undefined)?.directive &&
          ["math", "code", "footnoteDefinition", "list"].includes(right.type)
        )
          return 0;
        if (left.type === "html" && /^<!--\s*@node:toc/.test(left.value) && right.type === "list") return 0;
        if (left.type === "footnoteDefinition" && right.type === "footnoteDefinition") return 0;
        return undefined;
      },
    ] as never,
  };
}

function processorFor(context: EditorContext, style: MarkdownStyle): Processor {
  const plugins = context.get(remarkPluginsSlice);
  const key = JSON.stringify(style);
  let byPlugins = processorsByPlugins.get(plugins);
  if (!byPlugins) processorsByPlugins.set(plugins, (byPlugins = new Map()));
  let processor = byPlugins.get(key);
  if (!processor) {
    let p = unified().use(remarkStringify, stringifyOptions(style)).use(remarkGfm, gfmOptions);
    for (const plugin of plugins) p = p.use(plugin) as never;
    processor = p.freeze() as unknown as Processor;
    byPlugins.set(key, processor);
  }
  return processor;
}
const processorsByPlugins = new WeakMap<object, Map<string, Processor>>();

// ---------------------------------------------------------------- post-pass

const CJK_PUNCT = "“”‘’（）《》「」『』【】、，。；：？！—…·";

function allowedCodePoint(cp: number): boolean {
  if (cp <= 0x20 || cp > 0x10ffff) return false;
  if ((cp >= 0x7f && cp <= 0x9f) || (cp >= 0xd800 && cp <= 0xdfff)) return false;
  if ((cp >= 0xfdd0 && cp <= 0xfdef) || (cp & 0xfffe) === 0xfffe) return false;
  return true;
}

/**
 * The stringifier writes a neighbour of "**" as a character reference when
 * the bold could not open or close otherwise. The reader's joiner makes bold
 * beside CJK and other punctuation work, so such a reference is decoded
 * exactly when the reader will insert a joiner at that "**"; everywhere else
 * the reference stays, because decoding it would change the document.
 */
function decodeReferences(line: string): string {
  if (!line.includes("&#")) return line;
  const spans = codeSpans(line);
  const inCode = (i: number) => spans.some(([a, b]) => i >= a && i < b);
  const joiner = pickJoiner(line) ?? "\uFDD0";
  return line.replace(
    /&#(?:[xX]([0-9a-fA-F]+)|(\d+));/g,
    (ref, hex: string | undefined, dec: string | undefined, offset: number) => {
      if (inCode(offset)) return ref;
      let slashes = 0;
      for (let i = offset - 1; i >= 0 && line[i] === "\\"; i--) slashes++;
      if (slashes % 2 === 1) return ref;
      const cp = hex !== undefined ? parseInt(hex, 16) : parseInt(dec!, 10);
      if (!allowedCodePoint(cp)) return ref;
      const before = line.slice(0, offset);
      const after = line.slice(offset + ref.length);
      const nextToBold = after.startsWith("**") || before.endsWith("**");
      if (!nextToBold) return ref;
      const ch = String.fromCodePoint(cp);
      const candidate = before + ch + after;
      // The joiner rule must fire at this very "**" after decoding.
      const marked = insertJoiners(candidate, joiner);
      const at = before.length;
      const fires = after.startsWith("**")
        ? marked.slice(0, at + ch.length + 3).includes(joiner) && marked.indexOf(joiner) >= at
        : marked.slice(Math.max(0, at - 3), at + 1).includes(joiner);
      return fires ? ch : ref;
    },
  );
}

const URL_RUN = /(?:https?\\?:\\?\/\\?\/|www\\?\.)[^\s]*/gi;

function unescapeAddresses(line: string): string {
  if (!line.includes("\\")) return line;
  const spans = codeSpans(line);
  const pieces: string[] = [];
  let last = 0;
  const process = (text: string) => {
    // Nothing inside an address is escaped: the address is the link target.
    // A tilde is left escaped only where it would end the address (GFM drops
    // trailing punctuation from it), since it could then open a strike.
    let out = text.replace(URL_RUN, (run) => run.replace(/\\([:/.@])/g, "$1").replace(/\\~(?=[^\s?!.,:*_~])/g, "~"));
    out = out.replace(/\S*\\@\S*/g, (run) => run.replace(/\\([:/.@])/g, "$1"));
    out = out.replace(/(?<=[\p{L}\p{N}])\\_(?=[\p{L}\p{N}])/gu, "_");
    return out;
  };
  for (const [a, b] of spans) {
    pieces.push(process(line.slice(last, a)), line.slice(a, b));
    last = b;
  }
  pieces.push(process(line.slice(last)));
  return pieces.join("");
}

/**
 * Lines the reader would take differently from the plain Markdown meaning
 * ("-item" as a list, "1.x" as a list, "==x==" as a highlight) get an escape
 * so the document reads back as it was written.
 */
function protectFromReader(line: string): string {
  const out = line.replace(/^([-+])(?=[^\s#+-])/, "\\$1").replace(/^(\d+)\.(?=[^\s\d])/, "$1\\.");
  return replaceHighlights(out, (inner) => `=\\=${inner}=\\=`);
}

function postPass(markdown: string, style: MarkdownStyle): string {
  const lines = markdown.split("\n");
  const kinds = classifyFenceLines(lines);
  const directive = /^<!--\s*@node:\w+.*-->\s*$/;
  // A directive line keeps no blank line before the block it annotates.
  for (let i = lines.length - 3; i >= 0; i--) {
    if (
      kinds[i] === "outside" &&
      directive.test(lines[i]) &&
      lines[i + 1] === "" &&
      /^(?:\$\$|```|\[\^)/.test(lines[i + 2])
    ) {
      lines.splice(i + 1, 1);
      kinds.splice(i + 1, 1);
    }
  }
  const joined = lines.join("\n");
  return outsideFences(joined, (outer) =>
    outer
      .split("\n")
      .map((line) => {
        if (line.startsWith("\uE000BLOCK")) return line;
        let out = decodeReferences(line);
        out = unescapeAddresses(out);
        out = protectFromReader(out);
        if (style.orderedDelimiter === ")") out = out.replace(/^(\s*(?:>\s*)*)(\d+)\.(?=\s)/, "$1$2)");
        return out;
      })
      .join("\n"),
  );
}

/** Verbatim HTML nodes of a tree that the stringifier writes with source marks. */
function countSources(tree: Root): number {
  let n = 0;
  const visit = (node: MdNode) => {
    if (node.type === "html" && (node.data as { verbatim?: boolean } | undefined)?.verbatim && node.value.length >= 2)
      n++;
    if ("children" in node) (node.children as MdNode[]).forEach(visit);
  };
  visit(tree);
  return n;
}

/**
 * Replaces each marked HTML source line piece (container prefixes of its
 * continuation lines included) by a token line piece that no post-pass rule
 * matches; null when the marks do not pair up as written (the document's own
 * text held one of the marks).
 */
function maskSources(text: string, expected: number): { masked: string; pieces: string[] } | null {
  if (text.includes(SOURCE_TOKEN)) return null;
  const pieces: string[] = [];
  let masked = "";
  let cursor = 0;
  let spans = 0;
  for (let a = text.indexOf(SOURCE_OPEN); a >= 0; a = text.indexOf(SOURCE_OPEN, cursor)) {
    const b = text.indexOf(SOURCE_CLOSE, a);
    if (a === 0 || b < 0 || text.lastIndexOf(SOURCE_CLOSE, a) >= cursor || text.slice(a + 1, b).includes(SOURCE_OPEN))
      return null;
    const span = text.slice(a - 1, b + 2);
    masked += text.slice(cursor, a - 1);
    masked += span
      .split("\n")
      .map((piece) => (piece ? `<${SOURCE_TOKEN}${pieces.push(piece) - 1}${SOURCE_TOKEN}>` : ""))
      .join("\n");
    cursor = b + 2;
    spans++;
  }
  if (spans !== expected || text.indexOf(SOURCE_CLOSE, cursor) >= 0) return null;
  return { masked: masked + text.slice(cursor), pieces };
}

const TOKEN = new RegExp(`<${SOURCE_TOKEN}(\\d+)${SOURCE_TOKEN}>`, "g");
const MARKS = /[\uFDEE\uFDEF]/g;

function unmaskSources(text: string, pieces: readonly string[]): string {
  return text.replace(TOKEN, (_m, n: string) => pieces[Number(n)].replace(MARKS, ""));
}

/** Fence pairs of exactly three backticks around nothing are dropped by the reader. */
function protectEmptyFences(markdown: string): string {
  return markdown.replace(/^([ \t]*(?:>[ \t]*)*)```\n([ \t]*(?:>[ \t]*)*)```$/gm, "$1````\n$2````");
}

// ---------------------------------------------------------------- entry points

/** Trims blank lines and trailing blanks only: other white space (U+00A0) is content. */
export function trimBlankEdges(text: string): string {
  return text.replace(/^(?:[ \t]*(?:\r\n|\r|\n))+/, "").replace(/[ \t\r\n]+$/, "");
}

/**
 * Removes the editor's trailing placeholder paragraph after a non-text block.
 * Only a paragraph is the placeholder: an empty code block at the end (a fence
 * left open after a rule or a list) is the user's and is written.
 */
export function withoutTrailingPlaceholder(doc: Node): Node[] {
  const nodes: Node[] = [];
  doc.forEach((n) => nodes.push(n));
  const last = nodes[nodes.length - 1];
  const prev = nodes[nodes.length - 2];
  if (last && prev && last.type.name === "paragraph" && last.content.size === 0 && !prev.isTextblock) nodes.pop();
  return nodes;
}

let pluginInjectionIssue: Issue | null = null;

/** Writes a document (or a run of its top-level nodes) in normalised form. */
export function writeNormalised(doc: Node, options: WriteOptions, context: EditorContext): WriteResult {
  const style = context.get(markdownStyleSlice);
  const schema = doc.type.schema;
  const nodes = withoutTrailingPlaceholder(doc);
  const body = nodes.length === doc.childCount ? doc : schema.topNodeType.create(doc.attrs, nodes);
  const serializer = new MdastSerializer(schema, options.linkStyle ?? style.linkStyle ?? "inline", context);
  const tree = serializer.root(body, options.footnoteDefinitions !== false);
  try {
    tidy(tree, options.optimization?.trimSpaces !== false);
    insertDirectives(tree);
  } catch (error) {
    log.warn("AST 优化失败:", error);
  }
  if (style.hardBreak !== "html") trimAfterBreaks(tree);
  insertTocLists(tree, body);
  let processor: Processor;
  try {
    processor = processorFor(context, style);
  } catch (error) {
    log.warn("注入 remark 插件失败，后续序列化按降级处理:", error);
    pluginInjectionIssue = { reason: "remark-plugin-injection-failed", nodeType: "root", error };
    processor = unified()
      .use(remarkStringify, stringifyOptions(style))
      .use(remarkGfm, gfmOptions)
      .freeze() as unknown as Processor;
  }
  // The post-pass tidies what the stringifier wrote; HTML source is hidden from it.
  const sources = countSources(tree);
  let mask: ReturnType<typeof maskSources> = null;
  if (sources) {
    markSources = true;
    try {
      mask = maskSources(String(processor.stringify(tree as never)), sources);
    } finally {
      markSources = false;
    }
  }
  const stringified = mask ? mask.masked : String(processor.stringify(tree as never));
  const written = protectEmptyFences(stringified);
  let markdown = postPass(written, style);
  const before = fencedRegions(written);
  const after = fencedRegions(markdown);
  if (before.length !== after.length || before.some((r, i) => r !== after[i])) {
    log.error("后处理改动了围栏块内容（序列化后处理未遵守围栏边界），已丢弃后处理结果以保住代码块原文");
    markdown = written;
  }
  if (mask) markdown = unmaskSources(markdown, mask.pieces);
  markdown = trimBlankEdges(markdown) + "\n";
  const issues = [...serializer.issues, ...(pluginInjectionIssue ? [pluginInjectionIssue] : [])];
  return {
    markdown,
    degraded: issues.length > 0,
    issues,
    error: issues[0]?.error,
    definitions: serializer.definitionLabels,
  };
}
