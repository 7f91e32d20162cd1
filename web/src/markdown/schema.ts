// Document schema: the fixed base, the plugin registry, and the schema a
// session assembles from the base plus what its editor plugins contribute.

import {
  Schema,
  type DOMOutputSpec,
  type MarkSpec,
  type NodeSpec,
  type MarkType,
  type NodeType,
} from "prosemirror-model";
import { tableNodes } from "prosemirror-tables";
import { EditorContext, createSlice } from "./context";
import type { EditorPlugin, MarkExtension, MarkdownStyle, NodeExtension, SyntaxPlugin, TableCellAttr } from "./types";
import { scopedLog } from "../base/logger";
import { safeUrl } from "./safeUrl";
const log = scopedLog("EditorPlugins");
// Its lines carry their scope in their own texts.
const rawLog = scopedLog(null);

// ---------------------------------------------------------------- slices

const SVG_NS = "http://www.w3.org/2000/svg";

/**
 * A task item's check box as drawn content (an SVG in the item, not a style
 * sheet's generated glyph), so that every export and copy of the document
 * shows it, ticked or not, without the editor's style sheets.
 */
function checkBox(checked: boolean): DOMOutputSpec {
  const box = [
    "rect",
    {
      x: "1.5",
      y: "1.5",
      width: "13",
      height: "13",
      rx: "3",
      fill: checked ? "currentColor" : "none",
      stroke: "currentColor",
      "stroke-width": "1.5",
    },
  ];
  const tick = [
    "path",
    {
      d: "M4.5 8.5l2.5 2.5 4.5-5",
      fill: "none",
      stroke: "#fff",
      "stroke-width": "1.8",
      "stroke-linecap": "round",
      "stroke-linejoin": "round",
    },
  ];
  return [
    `${SVG_NS} svg`,
    { class: "task-check", viewBox: "0 0 16 16", width: "1em", height: "1em", "aria-hidden": "true" },
    box,
    ...(checked ? [tick] : []),
  ] as DOMOutputSpec;
}

export interface PluginRegistry {
  plugins: Map<string, EditorPlugin>;
  initialized: boolean;
}

export const remarkPluginsSlice = createSlice<SyntaxPlugin[]>("remarkPlugins", () => []);
export const markdownStyleSlice = createSlice<MarkdownStyle>("markdownStyle", () => ({}));
export const pluginRegistrySlice = createSlice<PluginRegistry>("pluginRegistry", () => ({
  plugins: new Map(),
  initialized: false,
}));
export const schemaSlice = createSlice<Schema>("schema", () => baseSchema);
export const editorViewSlice = createSlice<unknown>("editorView", () => null);

// ---------------------------------------------------------------- base nodes

const clampLevel = (level: unknown) => Math.min(6, Math.max(1, Number(level) || 1));

function codeLanguageOf(dom: HTMLElement): string {
  const fromClass = (el: Element | null) =>
    el
      ? (/(?:^|\s)language-(\S+)/.exec(el.getAttribute("class") ?? "")?.[1] ?? el.getAttribute("data-language"))
      : null;
  return fromClass(dom) ?? fromClass(dom.querySelector("code")) ?? "";
}

export const baseNodes: Record<string, NodeSpec> = {
  doc: { content: "block+" },
  paragraph: {
    group: "block",
    content: "inline*",
    parseDOM: [{ tag: "p" }],
    toDOM: () => ["p", { "data-editor": "paragraph" }, 0],
  },
  text: { group: "inline" },
  heading: {
    group: "block",
    content: "inline*",
    defining: true,
    attrs: { level: { default: 1 } },
    parseDOM: [1, 2, 3, 4, 5, 6].map((level) => ({ tag: `h${level}`, attrs: { level } })),
    toDOM: (node) => {
      const level = clampLevel(node.attrs.level);
      return [`h${level}`, { "data-editor": `h${level}` }, 0];
    },
  },
  blockquote: {
    group: "block",
    content: "block+",
    defining: true,
    parseDOM: [{ tag: "blockquote" }],
    toDOM: () => ["blockquote", { "data-editor": "quote" }, ["section", { class: "ravlomd-quote-content" }, 0]],
  },
  code_block: {
    group: "block",
    content: "text*",
    marks: "",
    code: true,
    defining: true,
    attrs: { params: { default: "" }, showLang: { default: true } },
    parseDOM: [
      {
        tag: "pre",
        preserveWhitespace: "full",
        getAttrs: (dom) => ({ params: codeLanguageOf(dom as HTMLElement) }),
      },
    ],
    toDOM: (node) => {
      const params = String(node.attrs.params ?? "");
      const cls = "code-block-pre " + (params ? `hljs language-${params}` : "hljs");
      return [
        "section",
        { "data-editor": "code-block" },
        ["pre", { class: cls, spellcheck: "false", "data-language": params }, ["code", 0]],
      ];
    },
  },
  bullet_list: {
    group: "block",
    content: "list_item+",
    parseDOM: [{ tag: "ul" }],
    toDOM: (node) => {
      let task = false;
      node.forEach((item) => {
        if (item.attrs.checked !== null) task = true;
      });
      return ["ul", { "data-editor": task ? "task-list" : "ul" }, 0];
    },
  },
  ordered_list: {
    group: "block",
    content: "list_item+",
    attrs: { order: { default: 1 } },
    parseDOM: [
      {
        tag: "ol",
        getAttrs: (dom) => ({ order: Number((dom as HTMLElement).getAttribute("start") ?? 1) || 1 }),
      },
    ],
    toDOM: (node) =>
      node.attrs.order === 1
        ? ["ol", { "data-editor": "ol" }, 0]
        : ["ol", { "data-editor": "ol", start: String(node.attrs.order) }, 0],
  },
  list_item: {
    content: "paragraph block*",
    defining: true,
    attrs: { checked: { default: null } },
    parseDOM: [
      {
        tag: "li",
        getAttrs: (dom) => {
          const value = (dom as HTMLElement).getAttribute("data-checked");
          return { checked: value === "true" ? true : value === "false" ? false : null };
        },
      },
    ],
    toDOM: (node) =>
      node.attrs.checked === null
        ? ["li", 0]
        : [
            "li",
            { "data-checked": String(node.attrs.checked) },
            ["section", { class: "task-list-icon", contenteditable: "false" }, checkBox(node.attrs.checked === true)],
            ["section", { class: "children" }, 0],
          ],
  },
  hard_break: {
    inline: true,
    group: "inline",
    selectable: false,
    // The HTML a break was read from ("<br>", "<br/>"…), written back as it
    // stood; null for a break typed in the editor or written as Markdown.
    attrs: { html: { default: null } },
    parseDOM: [{ tag: "br" }],
    toDOM: () => ["br"],
  },
  html: {
    inline: true,
    group: "inline",
    atom: true,
    attrs: { value: { default: "" } },
    parseDOM: [
      { tag: "span[data-html]", getAttrs: (dom) => ({ value: (dom as HTMLElement).getAttribute("data-html") ?? "" }) },
    ],
    toDOM: (node) => ["span", { "data-html": node.attrs.value, "data-editor": "html" }, node.attrs.value],
  },
  image: {
    inline: true,
    group: "inline",
    draggable: true,
    attrs: {
      src: { default: "" },
      alt: { default: "" },
      title: { default: null },
      referenceId: { default: null },
    },
    parseDOM: [
      {
        tag: "img[src]",
        getAttrs: (dom) => {
          const el = dom as HTMLElement;
          return { src: el.getAttribute("src"), alt: el.getAttribute("alt") ?? "", title: el.getAttribute("title") };
        },
      },
    ],
    toDOM: (node) => ["img", { src: safeUrl(node.attrs.src), alt: node.attrs.alt, title: node.attrs.title }],
  },
  hr: {
    group: "block",
    parseDOM: [{ tag: "hr" }],
    toDOM: () => ["hr", { "data-editor": "divider" }],
  },
  // An HTML block of the file, held and edited as its source text and
  // written back unescaped. It is shown as text, never rendered as HTML.
  html_block: {
    group: "block",
    content: "text*",
    marks: "",
    code: true,
    defining: true,
    parseDOM: [{ tag: "pre[data-editor=html-block]", preserveWhitespace: "full", priority: 60 }],
    toDOM: () => ["pre", { "data-editor": "html-block", spellcheck: "false" }, ["code", 0]],
  },
};

export { safeUrl };

// ---------------------------------------------------------------- base marks

export const baseMarks: Record<string, MarkSpec> = {
  strong: {
    parseDOM: [{ tag: "strong" }, { tag: "b" }],
    toDOM: () => ["strong", { "data-editor": "bold" }, 0],
  },
  em: {
    parseDOM: [{ tag: "i" }, { tag: "em" }],
    toDOM: () => ["em", { "data-editor": "italic" }, 0],
  },
  code: {
    parseDOM: [{ tag: "code" }],
    toDOM: () => ["code", { "data-editor": "inline-code" }, 0],
  },
  // Inline HTML of the file (a tag, a comment): text that is HTML source,
  // written back unescaped. Shown as text, never rendered as HTML. Text typed
  // right after it is ordinary text again.
  html_inline: {
    inclusive: false,
    excludes: "html_inline code",
    parseDOM: [{ tag: "code[data-editor=html-inline]", priority: 60 }],
    toDOM: () => ["code", { "data-editor": "html-inline", spellcheck: "false" }, 0],
  },
  link: {
    attrs: {
      href: { default: "" },
      title: { default: null },
      target: { default: null },
      rel: { default: null },
      referenceId: { default: null },
    },
    inclusive: false,
    excludes: "link",
    parseDOM: [
      {
        tag: "a[href]",
        getAttrs: (dom) => {
          const el = dom as HTMLElement;
          return { href: el.getAttribute("href"), title: el.getAttribute("title") };
        },
      },
    ],
    toDOM: (mark) => {
      const href = safeUrl(mark.attrs.href);
      const attrs: Record<string, string> = { "data-editor": "link" };
      if (href !== "#") attrs.href = href;
      for (const key of ["title", "target", "rel"]) if (mark.attrs[key]) attrs[key] = mark.attrs[key];
      return ["a", attrs, 0];
    },
  },
  strike_through: {
    parseDOM: [{ tag: "s" }, { tag: "strike" }, { tag: "del" }],
    toDOM: () => ["del", { "data-editor": "strikethrough" }, 0],
  },
};

/** Table nodes with the given extra cell attributes. */
export function tableNodeSpecs(cellAttributes: Record<string, TableCellAttr> = {}): Record<string, NodeSpec> {
  const nodes = tableNodes({
    tableGroup: "block",
    cellContent: "paragraph block*",
    cellAttributes: cellAttributes as never,
  }) as Record<string, NodeSpec>;
  nodes.table = { ...nodes.table, toDOM: () => ["table", { "data-editor": "table" }, ["tbody", 0]] };
  return nodes;
}

/** The schema used where no session context exists. */
export const baseSchema = new Schema({
  nodes: { ...baseNodes, ...tableNodeSpecs() },
  marks: { ...baseMarks },
});

// ---------------------------------------------------------------- registry

export function registeredPlugins(context: EditorContext): EditorPlugin[] {
  return [...context.get(pluginRegistrySlice).plugins.values()];
}

export function forEachNode<T>(context: EditorContext, f: (node: NodeExtension, plugin: EditorPlugin) => T): T[] {
  return registeredPlugins(context).flatMap((plugin) => (plugin.nodes ?? []).map((n) => f(n, plugin)));
}

export function forEachMark<T>(context: EditorContext, f: (mark: MarkExtension, plugin: EditorPlugin) => T): T[] {
  return registeredPlugins(context).flatMap((plugin) => (plugin.marks ?? []).map((m) => f(m, plugin)));
}

/** Registers a plugin; a name already present is skipped (false). */
export function registerPlugin(context: EditorContext, plugin: EditorPlugin): boolean {
  const registry = context.get(pluginRegistrySlice);
  if (registry.plugins.has(plugin.name)) {
    log.warn(`插件 "${plugin.name}" 已注册,将跳过`);
    return false;
  }
  const owners = new Map<string, string>();
  for (const other of registry.plugins.values()) {
    for (const ext of [...(other.marks ?? []), ...(other.nodes ?? [])]) {
      if (ext.remarkType && !owners.has(ext.remarkType)) owners.set(ext.remarkType, other.name);
    }
  }
  const report = (kind: "mark" | "node", ext: { name: string; remarkType?: string }) => {
    const owner = ext.remarkType ? owners.get(ext.remarkType) : undefined;
    if (owner) {
      log.warn(
        `插件 "${plugin.name}" 的 ${kind} "${ext.name}" 使用了 remarkType "${ext.remarkType}"，该类型已被 "${owner}" 占用，可能导致解析冲突`,
      );
    }
  };
  for (const mark of plugin.marks ?? []) report("mark", mark);
  for (const node of plugin.nodes ?? []) report("node", node);
  registry.plugins.set(plugin.name, plugin);
  if (plugin.remarkPlugins?.length) {
    context.set(remarkPluginsSlice, [...context.get(remarkPluginsSlice), ...plugin.remarkPlugins]);
  }
  try {
    plugin.onInit?.(context);
  } catch (error) {
    log.error(`插件 "${plugin.name}" 的 onInit 执行失败:`, error);
  }
  log.info(`插件 "${plugin.name}" 注册成功`);
  return true;
}

export interface ManifestEntry {
  id: string;
  after?: string[];
  create: () => EditorPlugin;
}

const sortedManifests = new WeakMap<readonly ManifestEntry[], ManifestEntry[]>();

/** Depth-first order in which every entry follows the entries it names in `after`. */
export function sortManifest(manifest: readonly ManifestEntry[]): ManifestEntry[] {
  const cached = sortedManifests.get(manifest);
  if (cached) return cached;
  const byId = new Map(manifest.map((entry) => [entry.id, entry]));
  const out: ManifestEntry[] = [];
  const done = new Set<string>();
  const visiting = new Set<string>();
  const visit = (entry: ManifestEntry) => {
    if (done.has(entry.id)) return;
    if (visiting.has(entry.id)) throw new Error(`[pluginManifest] 检测到循环依赖: ${entry.id}`);
    visiting.add(entry.id);
    for (const id of entry.after ?? []) {
      const dep = byId.get(id);
      if (dep) visit(dep);
    }
    visiting.delete(entry.id);
    done.add(entry.id);
    out.push(entry);
  };
  manifest.forEach(visit);
  sortedManifests.set(manifest, out);
  return out;
}

/** Creates and registers every manifest entry in dependency order. */
export function installManifest(context: EditorContext, manifest: readonly ManifestEntry[]): void {
  for (const entry of sortManifest(manifest)) registerPlugin(context, entry.create());
  context.get(pluginRegistrySlice).initialized = true;
}

export function extractSchemaFromPlugins(context: EditorContext): {
  nodes: NodeExtension[];
  marks: MarkExtension[];
} {
  const nodes = forEachNode(context, (n) => n).filter((n) => {
    if (!n.name) log.warn("节点缺少name字段:", n);
    return Boolean(n.name && n.schema);
  });
  const marks = forEachMark(context, (m) => m).filter((m) => {
    if (!m.name) log.warn("标记缺少name字段:", m);
    return Boolean(m.name && m.schema);
  });
  return { nodes, marks };
}

/** Base nodes, table nodes, then plugin nodes; base marks then plugin marks. */
export function buildDynamicSchema(context: EditorContext): Schema {
  const { nodes, marks } = extractSchemaFromPlugins(context);
  try {
    const cellAttrs: Record<string, TableCellAttr> = {};
    for (const plugin of registeredPlugins(context)) Object.assign(cellAttrs, plugin.tableCellAttrs ?? {});
    const nodeSpecs: Record<string, NodeSpec> = { ...baseNodes, ...tableNodeSpecs(cellAttrs) };
    for (const node of nodes) nodeSpecs[node.name] = node.schema;
    const markSpecs: Record<string, MarkSpec> = { ...baseMarks };
    for (const mark of marks) markSpecs[mark.name] = mark.schema;
    const schema = new Schema({ nodes: nodeSpecs, marks: markSpecs });
    context.set(schemaSlice, schema);
    return schema;
  } catch (error) {
    const parts: string[] = [];
    if (nodes.length) parts.push(`插件 nodes: [${nodes.map((n) => n.name).join(", ")}]`);
    if (marks.length) parts.push(`插件 marks: [${marks.map((m) => m.name).join(", ")}]`);
    rawLog.error(`Schema 构建失败${parts.length ? ` (${parts.join("; ")})` : ""}:`, error);
    throw error;
  }
}

// ---------------------------------------------------------------- type lookup

const hyphenate = (type: string) => type.replace(/[A-Z]/g, (c) => "-" + c.toLowerCase());

const NODE_ALIASES: Record<string, string> = {
  listItem: "list_item",
  tableRow: "table_row",
  tableCell: "table_cell",
  tableHeader: "table_header",
  code: "code_block",
  break: "hard_break",
  thematicBreak: "hr",
  footnote: "footnoteRef",
  imageReference: "image",
};

const MARK_ALIASES: Record<string, string> = {
  inlineCode: "code",
  delete: "strike_through",
  emphasis: "em",
  superscript: "sup",
  subscript: "sub",
  linkReference: "link",
};

const lookupCache = new WeakMap<Schema, Map<string, NodeType | MarkType | null>>();

function cacheFor(schema: Schema) {
  let cache = lookupCache.get(schema);
  if (!cache) lookupCache.set(schema, (cache = new Map()));
  return cache;
}

/** The schema node for a syntax-tree type (list needs its `ordered` flag). */
export function nodeTypeFor(schema: Schema, treeType: string, ordered?: boolean): NodeType | null {
  if (treeType === "list") return schema.nodes[ordered ? "ordered_list" : "bullet_list"] ?? null;
  const cache = cacheFor(schema);
  const key = "n:" + treeType;
  if (!cache.has(key)) {
    const name = schema.nodes[treeType] ? treeType : (NODE_ALIASES[treeType] ?? hyphenate(treeType));
    cache.set(key, schema.nodes[name] ?? null);
  }
  return cache.get(key) as NodeType | null;
}

export function markTypeFor(schema: Schema, treeType: string): MarkType | null {
  const cache = cacheFor(schema);
  const key = "m:" + treeType;
  if (!cache.has(key)) {
    const name = schema.marks[treeType] ? treeType : (MARK_ALIASES[treeType] ?? hyphenate(treeType));
    cache.set(key, schema.marks[name] ?? null);
  }
  return cache.get(key) as MarkType | null;
}

export { EditorContext };
