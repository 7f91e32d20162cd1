// Syntax tree to editor document. Records, for every top-level tree child,
// the document nodes it produced (the pairing block fidelity builds on).

import {
  Fragment,
  type Attrs,
  type Mark,
  type MarkType,
  type Node,
  type NodeType,
  type Schema,
} from "prosemirror-model";
import type { Nodes as MdNode, Root, RootContent } from "mdast";
import { nodeTypeFor, markTypeFor } from "./schema";
import { metaOf } from "./dialect/comments";
import { treeText, opensTag } from "./syntax";
import { unwrapLiteralAutolinks } from "./autolinks";
import type { Issue, MarkExtension, MarkParser, NodeExtension, NodeParser, ParserState } from "./types";

export interface PairingEntry {
  treeNode: RootContent;
  nodes: Node[];
  /** Definitions and footnote definitions: anchors that produce nothing. */
  anchor: boolean;
}

export interface ConvertResult {
  doc: Node;
  issues: Issue[];
  pairing: PairingEntry[];
}

interface Frame {
  type: NodeType;
  attrs: Attrs | null;
  content: Node[];
}

type NodeRule = NodeParser & { type: NodeType | null; name: string };
type MarkRule = MarkParser & { type: MarkType | null; name: string };

const BR = /^<br\s*\/?>$/i;
const HTML_PAIR_TAGS = ["sup", "sub", "mark", "u", "kbd"];

const is = (type: string) => (node: MdNode) => node.type === type;

function baseNodeRules(schema: Schema): NodeRule[] {
  const n = schema.nodes;
  const rule = (name: string, match: (node: MdNode) => boolean, runner: NodeParser["runner"]): NodeRule => ({
    name,
    type: n[name] ?? null,
    match,
    runner,
  });
  let tableAlign: Array<string | null> = [];
  let column = 0;
  return [
    rule("paragraph", is("paragraph"), (s, node, type) => {
      s.openNode(type);
      s.next((node as { children: MdNode[] }).children);
      s.closeNode();
    }),
    rule("heading", is("heading"), (s, node, type) => {
      s.openNode(type, { level: (node as { depth: number }).depth });
      s.next((node as { children: MdNode[] }).children);
      s.closeNode();
    }),
    rule("blockquote", is("blockquote"), (s, node, type) => {
      s.openNode(type);
      s.next((node as { children: MdNode[] }).children);
      s.closeNode();
    }),
    {
      name: "list",
      type: null,
      match: is("list"),
      runner: (s, node) => {
        const list = node as { ordered?: boolean | null; start?: number | null; children: MdNode[] };
        const type = nodeTypeFor(s.schema, "list", Boolean(list.ordered))!;
        s.openNode(type, list.ordered ? { order: list.start ?? 1 } : null);
        s.next(list.children);
        s.closeNode();
      },
    },
    rule("list_item", is("listItem"), (s, node, type) => {
      const item = node as { checked?: boolean | null; children: MdNode[] };
      s.openNode(type, { checked: typeof item.checked === "boolean" ? item.checked : null });
      s.next(item.children);
      s.closeNode();
    }),
    rule("table", is("table"), (s, node, type) => {
      const table = node as { align?: Array<string | null> | null; children: MdNode[] };
      tableAlign = table.align ?? [];
      s.openNode(type);
      s.next(table.children);
      s.closeNode();
    }),
    rule("table_row", is("tableRow"), (s, node, type) => {
      column = 0;
      s.openNode(type);
      s.next((node as { children: MdNode[] }).children);
      s.closeNode();
    }),
    {
      name: "table_cell",
      type: null,
      match: (node) => node.type === "tableCell" || (node.type as string) === "tableHeader",
      runner: (s, node) => {
        const type = nodeTypeFor(s.schema, node.type)!;
        const align = tableAlign[column++] ?? null;
        s.openNode(type, type.spec.attrs && "align" in type.spec.attrs ? { align } : null);
        const kids = (node as { children: MdNode[] }).children;
        const runs: MdNode[][] = [[]];
        for (const kid of kids) {
          if (kid.type === "html" && BR.test(kid.value.trim())) runs.push([]);
          else runs[runs.length - 1].push(kid);
        }
        for (const run of runs) {
          s.openNode(s.schema.nodes.paragraph);
          s.next(run);
          s.closeNode();
        }
        s.closeNode();
      },
    },
    rule("code_block", is("code"), (s, node, type) => {
      const code = node as { lang?: string | null; value: string };
      const meta = metaOf(node);
      s.openNode(type, { params: code.lang ?? "", showLang: meta.showLang !== false });
      if (code.value) s.addText(code.value);
      s.closeNode();
    }),
    rule("hr", is("thematicBreak"), (s, _node, type) => {
      s.addNode(type);
    }),
    rule("image", is("image"), (s, node, type) => {
      const img = node as { url: string; alt?: string | null; title?: string | null };
      s.addNode(type, { src: img.url, alt: img.alt ?? "", title: img.title ?? null });
    }),
    rule("image", is("imageReference"), (s, node, type) => {
      const ref = node as { identifier: string; label?: string | null; alt?: string | null };
      const def = s.definitions.get(ref.identifier.toLowerCase());
      if (!def) return;
      s.addNode(type, { src: def.url, alt: ref.alt ?? "", title: def.title, referenceId: ref.label ?? ref.identifier });
    }),
    rule("hard_break", is("break"), (s, _node, type) => {
      s.addNode(type);
    }),
    {
      name: "html",
      type: null,
      match: is("html"),
      // HTML of the file stays HTML source: inline it is text under the
      // html_inline mark, between blocks an html_block; both are written back
      // unescaped. A lone tag of a pair-written mark stays the html atom.
      runner: (s, node) => {
        const value = (node as { value: string }).value;
        const { hard_break, html, html_block } = s.schema.nodes;
        if (!s.inTextblock()) {
          s.openNode(html_block);
          s.addText(value);
          s.closeNode();
          return;
        }
        if (BR.test(value.trim())) {
          s.addNode(hard_break, { html: value });
          return;
        }
        if (HTML_PAIR_TAGS.some((tag) => opensTag(value, tag) || opensTag(value, "/" + tag))) {
          s.addNode(html, { value });
          return;
        }
        const source = s.schema.marks.html_inline;
        s.openMark(source);
        s.addText(value);
        s.closeMark(source);
      },
    },
  ];
}

function baseMarkRules(schema: Schema): MarkRule[] {
  const wrap = (treeType: string, name: string): MarkRule => ({
    name,
    type: schema.marks[name] ?? null,
    match: is(treeType),
    runner: (s, node, type) => {
      s.openMark(type);
      s.next((node as { children: MdNode[] }).children);
      s.closeMark(type);
    },
  });
  return [
    wrap("strong", "strong"),
    wrap("emphasis", "em"),
    wrap("delete", "strike_through"),
    {
      name: "code",
      type: schema.marks.code ?? null,
      match: is("inlineCode"),
      runner: (s, node, type) => {
        s.openMark(type);
        s.addText((node as { value: string }).value);
        s.closeMark(type);
      },
    },
    {
      name: "link",
      type: schema.marks.link ?? null,
      match: is("link"),
      runner: (s, node, type) => {
        const link = node as { url: string; title?: string | null; children: MdNode[] };
        s.openMark(type, { href: link.url, title: link.title ?? null });
        s.next(link.children);
        s.closeMark(type);
      },
    },
    {
      name: "link",
      type: schema.marks.link ?? null,
      match: is("linkReference"),
      runner: (s, node, type) => {
        const ref = node as { identifier: string; label?: string | null; children: MdNode[] };
        const def = s.definitions.get(ref.identifier.toLowerCase());
        if (!def) {
          s.next(ref.children);
          return;
        }
        s.openMark(type, { href: def.url, title: def.title, referenceId: ref.label ?? ref.identifier });
        s.next(ref.children);
        s.closeMark(type);
      },
    },
  ];
}

/** Per-schema rule tables: plugins' rules first, in registration order, then the base ones. */
export interface ConvertRules {
  nodes: NodeRule[];
  marks: MarkRule[];
}

export function buildConvertRules(schema: Schema, nodes: NodeExtension[], marks: MarkExtension[]): ConvertRules {
  const pluginMarks: MarkRule[] = [];
  for (const m of marks) {
    if (m.parser) pluginMarks.push({ ...m.parser, name: m.name, type: schema.marks[m.name] ?? null });
    else if (m.remarkType) {
      const treeType = m.remarkType;
      pluginMarks.push({
        name: m.name,
        type: schema.marks[m.name] ?? null,
        match: is(treeType),
        runner: (s, node, type) => {
          s.openMark(type);
          s.next((node as { children?: MdNode[] }).children ?? []);
          s.closeMark(type);
        },
      });
    }
  }
  const pluginNodes: NodeRule[] = nodes
    .filter((n) => n.parser)
    .map((n) => ({ ...n.parser!, name: n.name, type: schema.nodes[n.name] ?? null }));
  return {
    marks: [...pluginMarks, ...baseMarkRules(schema)],
    nodes: [...pluginNodes, ...baseNodeRules(schema)],
  };
}

/**
 * A "<br>" where the writer writes every plain break as "<br>" anyway (all of
 * a heading's, those that end a paragraph) is read as a plain break, so that
 * a document written and read again is the same document.
 */
function plainBreaks(frame: Frame): void {
  const plain = (i: number) => {
    const node = frame.content[i];
    if (node.type.name === "hard_break" && node.attrs.html === "<br>") {
      frame.content[i] = node.type.create({ ...node.attrs, html: null }, null, node.marks);
    }
  };
  if (frame.type.name === "heading") {
    frame.content.forEach((_, i) => plain(i));
    return;
  }
  for (let i = frame.content.length - 1; i >= 0; i--) {
    const node = frame.content[i];
    if (node.isText && !node.text!.trim()) continue;
    if (node.type.name !== "hard_break") break;
    plain(i);
  }
}

class Converter implements ParserState {
  readonly definitions = new Map<string, { url: string; title: string | null }>();
  readonly issues: Issue[] = [];
  private readonly stack: Frame[] = [];
  private marks: readonly Mark[] = [];
  private readonly markStack: Array<{ type: MarkType; before: readonly Mark[] }> = [];

  constructor(
    readonly schema: Schema,
    private readonly rules: ConvertRules,
  ) {
    this.stack.push({ type: schema.topNodeType, attrs: null, content: [] });
  }

  private get top(): Frame {
    return this.stack[this.stack.length - 1];
  }

  get topLevel(): Node[] {
    return this.stack[0].content;
  }

  inTextblock(): boolean {
    return this.top.type.inlineContent;
  }

  openNode(type: NodeType, attrs?: Attrs | null): void {
    this.stack.push({ type, attrs: attrs ?? null, content: [] });
  }

  closeNode(): Node | null {
    const frame = this.stack.pop()!;
    if (frame.type.name === "heading" || frame.type.name === "paragraph") plainBreaks(frame);
    let node = frame.type.createAndFill(frame.attrs, frame.content);
    if (!node) {
      this.issue("container-content-invalid", frame.type.name);
      node = frame.type.createAndFill(frame.attrs);
    }
    if (node) this.push(node);
    return node;
  }

  addNode(type: NodeType, attrs?: Attrs | null, content?: readonly Node[]): Node | null {
    const node = type.createAndFill(
      attrs ?? null,
      content ? [...content] : null,
      type.isInline ? this.marks : undefined,
    );
    if (!node) {
      this.issue("container-content-invalid", type.name);
      return null;
    }
    this.push(node);
    return node;
  }

  private push(node: Node): void {
    // Inline content that lands in a block container is given a paragraph.
    if (node.isInline && !this.inTextblock()) {
      const para = this.schema.nodes.paragraph.create(null, node);
      this.top.content.push(para);
      return;
    }
    this.top.content.push(node);
  }

  addText(text: string): void {
    if (!text) return;
    this.push(this.schema.text(text, this.marks));
  }

  openMark(type: MarkType, attrs?: Attrs | null): void {
    this.markStack.push({ type, before: this.marks });
    this.marks = type.create(attrs ?? null).addToSet(this.marks);
  }

  /**
   * Goes back to the marks from before the matching open: emphasis inside
   * emphasis (one mark in the set) must not take the outer one away when the
   * inner one closes.
   */
  closeMark(type: MarkType): void {
    for (let i = this.markStack.length - 1; i >= 0; i--) {
      if (this.markStack[i].type !== type) continue;
      this.marks = this.markStack[i].before;
      this.markStack.length = i;
      return;
    }
    this.marks = type.removeFromSet(this.marks);
  }

  issue(reason: string, nodeType: string, error?: unknown): void {
    this.issues.push({ reason, nodeType, error });
  }

  next(nodes: MdNode | readonly MdNode[] | undefined): void {
    if (!nodes) return;
    for (const node of Array.isArray(nodes) ? nodes : [nodes as MdNode]) this.convert(node);
  }

  convert(node: MdNode): void {
    const depth = this.stack.length;
    const lengths = this.stack.map((f) => f.content.length);
    const marks = this.marks;
    const openMarks = this.markStack.length;
    try {
      for (const rule of this.rules.marks) {
        if (rule.type && rule.match(node)) {
          rule.runner(this, node, rule.type);
          return;
        }
      }
      for (const rule of this.rules.nodes) {
        if (rule.match(node)) {
          const type = rule.type ?? nodeTypeFor(this.schema, node.type, (node as { ordered?: boolean }).ordered);
          if (!type) continue;
          rule.runner(this, node, type);
          return;
        }
      }
      if (node.type === "text") this.addText(node.value);
      else if ("children" in node) this.next(node.children as MdNode[]);
    } catch (error) {
      this.stack.length = depth;
      this.stack.forEach((f, i) => (f.content.length = lengths[i]));
      this.marks = marks;
      this.markStack.length = openMarks;
      this.issue("node-conversion-failed", node.type, error);
      const text = "value" in node && typeof node.value === "string" ? node.value : treeText(node);
      if (this.inTextblock()) this.addText(text);
      else if (text) {
        this.openNode(this.schema.nodes.paragraph);
        this.addText(text);
        this.closeNode();
      }
    }
  }
}

/**
 * Converts a (preprocessed, cleaned) tree into the document, one top-level
 * child per step so a caller can spread the work over several tasks.
 */
export function createTreeConversion(tree: Root, schema: Schema, rules: ConvertRules, source?: string) {
  const state = new Converter(schema, rules);
  for (const child of tree.children) {
    if (child.type === "definition" && child.url) {
      const key = (child.identifier || child.label || "").toLowerCase();
      if (!state.definitions.has(key)) state.definitions.set(key, { url: child.url, title: child.title ?? null });
    }
  }
  const pairing: PairingEntry[] = [];
  let index = 0;
  return {
    /** Converts children until `deadline()` says stop; true when all are done. */
    step(deadline: () => boolean): boolean {
      while (index < tree.children.length) {
        let child = tree.children[index++];
        if (source !== undefined) child = unwrapLiteralAutolinks(child, source);
        if (child.type === "definition" || child.type === "footnoteDefinition") {
          pairing.push({ treeNode: child, nodes: [], anchor: true });
        } else {
          const before = state.topLevel.length;
          state.convert(child);
          pairing.push({ treeNode: child, nodes: state.topLevel.slice(before), anchor: false });
        }
        if (deadline()) break;
      }
      return index >= tree.children.length;
    },
    finish(): ConvertResult {
      const nodes = state.topLevel;
      let doc = schema.topNodeType.createAndFill(null, nodes);
      if (!doc) {
        const kept: Node[] = [];
        for (const node of nodes) {
          if (schema.topNodeType.validContent(Fragment.from([...kept, node]))) kept.push(node);
          else state.issue("invalid-top-level-node", node.type.name);
        }
        doc = schema.topNodeType.createAndFill(null, kept) ?? schema.topNodeType.createAndFill()!;
      }
      return { doc, issues: state.issues, pairing };
    },
  };
}

export function treeToDoc(tree: Root, schema: Schema, rules: ConvertRules): ConvertResult {
  const conversion = createTreeConversion(tree, schema, rules);
  conversion.step(() => false);
  return conversion.finish();
}
