// The Markdown side of the editor plugins: nodes and marks with their
// syntax-tree readers and writers. Editor features (views, toolbars, input
// rules) extend these records; the text form lives here.

import { loadYaml } from "./yamlLoad";
import type { Node, NodeSpec } from "prosemirror-model";
import type { Nodes as MdNode, PhrasingContent } from "mdast";
import { BLOCKQUOTE_DIRECTIVE, encodeQuoted, formatDirective, metaOf, parseDirectiveAttrs } from "./dialect/comments";
import { baseNodes, safeUrl } from "./schema";
import {
  DEFAULT_FOOTNOTE_TITLE,
  directivePlugin,
  emojiFor,
  emojiPlugin,
  footnotePlugin,
  frontmatterPlugin,
  highlightPlugin,
  kbdPlugin,
  mathPlugin,
  mermaidPlugin,
  supSubPlugin,
  tableHeaderPlugin,
  tocPlugin,
  underlinePlugin,
} from "./syntax";
import { frontmatterToComment, highlightShorthand } from "./preprocess";
import type { EditorPlugin, MarkExtension, NodeExtension } from "./types";

const is = (type: string) => (node: MdNode) => (node.type as string) === type;

function htmlMark(name: string, tag: string, remarkType: string, editorName: string): MarkExtension {
  return {
    name,
    remarkType,
    md: { kind: "htmlTag", tag },
    schema: {
      parseDOM: [{ tag }],
      toDOM: () => [tag, { "data-editor": editorName }, 0],
    },
  };
}

// ---------------------------------------------------------------- images

const SIZE = /^\d+(?:\.\d+)?(?:px|%)$/;

export interface ImageFlags {
  src: string;
  width: string | null;
  height: string | null;
  showAlt: boolean;
  rawHash: string;
}

/** Splits display flags (w, h, c) out of an image URL's fragment. */
export function readImageUrl(url: string): ImageFlags {
  const hash = url.indexOf("#");
  const flags: ImageFlags = {
    src: hash < 0 ? url : url.slice(0, hash),
    width: null,
    height: null,
    showAlt: true,
    rawHash: "",
  };
  if (hash < 0) return flags;
  const kept: string[] = [];
  for (const piece of url.slice(hash + 1).split("|")) {
    const m = /^([whc])=(.*)$/.exec(piece);
    let value: string | null = null;
    try {
      value = m ? decodeURIComponent(m[2]) : null;
    } catch {
      value = null;
    }
    if (m && value !== null && m[1] === "w" && SIZE.test(value)) flags.width = value;
    else if (m && value !== null && m[1] === "h" && SIZE.test(value)) flags.height = value;
    else if (m && (value === "0" || value === "1") && m[1] === "c") flags.showAlt = value === "1";
    else kept.push(piece);
  }
  flags.rawHash = kept.length ? "#" + kept.join("|") : "";
  return flags;
}

/** The Markdown URL of an image: clean URL, kept fragment pieces, then the flags. */
export function writeImageUrl(attrs: Record<string, unknown>): string {
  const src = String(attrs.src ?? "");
  if (!src && !attrs.rawHash) return "";
  const pieces = attrs.rawHash ? String(attrs.rawHash).slice(1).split("|") : [];
  if (attrs.width) pieces.push("w=" + encodeURIComponent(String(attrs.width)));
  if (attrs.height) pieces.push("h=" + encodeURIComponent(String(attrs.height)));
  if (attrs.showAlt === false) pieces.push("c=0");
  return pieces.length ? `${src}#${pieces.join("|")}` : src;
}

function imageAttrsOf(url: string, alt: string | null | undefined, title: string | null | undefined) {
  const flags = readImageUrl(url);
  return {
    src: flags.src,
    alt: alt ?? "",
    title: title ?? null,
    width: flags.width,
    height: flags.height,
    idbKey: flags.src.startsWith("idb://") ? flags.src.slice(6) : null,
    showAlt: flags.showAlt,
    rawHash: flags.rawHash,
  };
}

/** The attributes of an image element as the editor writes them: the source with its display flags. */
function imageDomAttrs(attrs: Record<string, unknown>): Record<string, string | null> {
  return {
    src: safeUrl(writeImageUrl(attrs)),
    alt: (attrs.alt as string) ?? "",
    title: (attrs.title as string | null) ?? null,
    "data-width": (attrs.width as string | null) ?? null,
    "data-height": (attrs.height as string | null) ?? null,
    "data-idb-key": (attrs.idbKey as string | null) ?? null,
    "data-show-caption": String(attrs.showAlt !== false),
  };
}

/**
 * An image element read back (a copy, a paste): its data attributes (else
 * width and height), the flags of its source's fragment first; the kept-image
 * key follows the source, as in Markdown.
 */
function imageAttrsFromDom(img: HTMLElement): Record<string, unknown> {
  const sized = (value: string | null) =>
    value && SIZE.test(value) ? value : value && /^\d+(?:\.\d+)?$/.test(value) ? `${value}px` : null;
  const flags = readImageUrl(img.getAttribute("src") ?? "");
  const fragment = (img.getAttribute("src") ?? "").split("#")[1] ?? "";
  const has = (key: string) => fragment.split("|").some((piece) => piece.startsWith(`${key}=`));
  return {
    src: flags.src,
    alt: img.getAttribute("alt") ?? "",
    title: img.getAttribute("title"),
    width: has("w") ? flags.width : sized(img.getAttribute("data-width") ?? img.getAttribute("width")),
    height: has("h") ? flags.height : sized(img.getAttribute("data-height") ?? img.getAttribute("height")),
    idbKey: flags.src.startsWith("idb://") ? flags.src.slice(6) : null,
    showAlt: has("c") ? flags.showAlt : img.getAttribute("data-show-caption") !== "false",
    rawHash: flags.rawHash,
  };
}

const imageAttrSpec = {
  src: { default: "" },
  alt: { default: "" },
  title: { default: null },
  width: { default: null },
  height: { default: null },
  idbKey: { default: null },
  showAlt: { default: true },
  rawHash: { default: "" },
};

function soleImage(node: MdNode): {
  image: MdNode & { url: string; alt?: string | null; title?: string | null };
  link?: { url: string; title?: string | null };
} | null {
  if (node.type !== "paragraph" || node.children.length !== 1) return null;
  const only = node.children[0];
  if (only.type === "image") return { image: only };
  if (only.type === "link" && only.children.length === 1 && only.children[0].type === "image") {
    return { image: only.children[0], link: { url: only.url, title: only.title } };
  }
  return null;
}

const imageNode: NodeExtension = {
  name: "image",
  remarkType: "image",
  schema: {
    ...baseNodes.image,
    inline: true,
    group: "inline",
    atom: true,
    draggable: true,
    attrs: { ...imageAttrSpec, referenceId: { default: null } },
    parseDOM: [
      { tag: "img[src]", getAttrs: (dom) => ({ ...imageAttrsFromDom(dom as HTMLElement), referenceId: null }) },
    ],
    toDOM: (node) => ["img", { "data-editor": "img-inline", ...imageDomAttrs(node.attrs) }],
  },
  parser: {
    match: is("image"),
    runner: (s, node, type) => {
      const img = node as { url: string; alt?: string | null; title?: string | null };
      s.addNode(type, imageAttrsOf(img.url, img.alt, img.title));
    },
  },
  serializer: (node, s) => {
    const url = writeImageUrl(node.attrs);
    if (s.linkStyle === "reference" && node.attrs.referenceId) {
      const label = String(node.attrs.referenceId);
      s.addDefinition({ type: "definition", identifier: label.toLowerCase(), label, url, title: node.attrs.title });
      return {
        type: "imageReference",
        identifier: label.toLowerCase(),
        label,
        referenceType: "full",
        alt: node.attrs.alt,
      };
    }
    return { type: "image", url, alt: node.attrs.alt, title: node.attrs.title };
  },
};

const blockImageNode: NodeExtension = {
  name: "blockImage",
  remarkType: "blockImage",
  schema: {
    group: "block",
    atom: true,
    draggable: true,
    marks: "",
    attrs: { ...imageAttrSpec, href: { default: null }, linkTitle: { default: null } },
    parseDOM: [
      {
        tag: "section[data-block-image]",
        getAttrs: (dom) => {
          const section = dom as HTMLElement;
          const img = section.querySelector("img");
          return {
            ...(img ? imageAttrsFromDom(img) : {}),
            href: section.getAttribute("data-href") || null,
            linkTitle: section.getAttribute("data-link-title") || null,
          };
        },
      },
    ],
    toDOM: (node) => [
      "section",
      {
        "data-block-image": "true",
        "data-editor": "img-block",
        "data-href": node.attrs.href,
        "data-link-title": node.attrs.linkTitle,
      },
      ["img", imageDomAttrs(node.attrs)],
    ],
  },
  parser: {
    match: (node) => soleImage(node) !== null,
    runner: (s, node, type) => {
      const found = soleImage(node)!;
      s.addNode(type, {
        ...imageAttrsOf(found.image.url, found.image.alt, found.image.title),
        href: found.link?.url ?? null,
        linkTitle: found.link?.title ?? null,
      });
    },
  },
  serializer: (node) => {
    const image: PhrasingContent = {
      type: "image",
      url: writeImageUrl(node.attrs),
      alt: node.attrs.alt,
      title: node.attrs.title,
    };
    const child: PhrasingContent = node.attrs.href
      ? { type: "link", url: node.attrs.href, title: node.attrs.linkTitle, children: [image] }
      : image;
    return { type: "paragraph", children: [child] };
  },
};

// ---------------------------------------------------------------- alerts

const ALERT = /^\[!(NOTE|TIP|IMPORTANT|WARNING|CAUTION)\]\s*/i;

const alertNode: NodeExtension = {
  name: "blockquote",
  remarkType: "blockquote",
  schema: {
    group: "block",
    content: "block+",
    defining: true,
    attrs: { alertType: { default: null }, alertTitle: { default: null }, showTitle: { default: true } },
    parseDOM: [
      {
        tag: "blockquote",
        getAttrs: (dom) => ({ alertType: (dom as HTMLElement).getAttribute("data-alert-type") || null }),
      },
    ],
    toDOM: (node) => {
      const type = node.attrs.alertType as string | null;
      if (!type) return ["blockquote", { "data-editor": "quote" }, ["section", { class: "ravlomd-quote-content" }, 0]];
      const title = (node.attrs.alertTitle as string | null) ?? type[0].toUpperCase() + type.slice(1);
      const head = node.attrs.showTitle
        ? [["div", { class: "ravlomd-alert-title" }, ["span", { class: "ravlomd-alert-icon" }], ["span", title]]]
        : [];
      return [
        "blockquote",
        { "data-editor": "quote", "data-alert-type": type, class: `ravlomd-alert-${type}` },
        ...head,
        ["section", { class: "ravlomd-quote-content" }, 0],
      ] as never;
    },
  },
  parser: {
    match: is("blockquote"),
    runner: (s, node, type) => {
      const quote = node as { children: MdNode[] };
      let children = [...quote.children];
      let alertType: string | null = null;
      let alertTitle: string | null = null;
      let showTitle = true;
      const first = children[0];
      if (first?.type === "paragraph" && first.children[0]?.type === "text") {
        const m = ALERT.exec(first.children[0].value);
        if (m) {
          alertType = m[1].toLowerCase();
          const kids = [...first.children];
          const rest = kids[0].type === "text" ? kids[0].value.slice(m[0].length) : "";
          if (rest) kids[0] = { ...kids[0], value: rest } as PhrasingContent;
          else {
            kids.shift();
            if (kids[0]?.type === "break") kids.shift();
          }
          children = kids.length ? [{ ...first, children: kids }, ...children.slice(1)] : children.slice(1);
        }
      }
      children = children.filter((child) => {
        if (child.type !== "html") return true;
        const m = BLOCKQUOTE_DIRECTIVE.exec(child.value);
        if (!m) return true;
        const attrs = parseDirectiveAttrs(m[1]);
        if (attrs.title !== undefined) alertTitle = String(attrs.title).slice(0, 50);
        if (attrs.show !== undefined) showTitle = attrs.show !== false && attrs.show !== "false";
        return false;
      });
      s.openNode(type, {
        alertType,
        alertTitle: alertType ? alertTitle : null,
        showTitle: alertType ? showTitle : true,
      });
      s.next(children);
      s.closeNode();
    },
  },
  serializer: (node, s) => {
    const children = s.blocks(node);
    const type = node.attrs.alertType as string | null;
    if (!type) return { type: "blockquote", children } as MdNode;
    const head: MdNode[] = [{ type: "paragraph", children: [{ type: "html", value: `[!${type.toUpperCase()}]` }] }];
    const meta: Record<string, unknown> = {};
    if (node.attrs.alertTitle) meta.title = node.attrs.alertTitle;
    if (node.attrs.showTitle === false) meta.show = false;
    const directive = formatDirective("blockquote", meta);
    if (directive) head.push({ type: "html", value: directive });
    return { type: "blockquote", children: [...head, ...children] } as MdNode;
  },
};

// ---------------------------------------------------------------- math

function fontSizeOf(value: unknown): number | null {
  const n = typeof value === "number" ? value : Number.NaN;
  return Number.isFinite(n) ? Math.min(20, Math.max(0.3, n)) : null;
}

const inlineMathNode: NodeExtension = {
  name: "inlineMath",
  remarkType: "inlineMath",
  schema: {
    group: "inline",
    inline: true,
    atom: true,
    attrs: { formula: { default: "" } },
    parseDOM: [
      {
        tag: "span[data-editor=math-inline]",
        getAttrs: (dom) => ({ formula: (dom as HTMLElement).getAttribute("title") ?? "" }),
      },
    ],
    toDOM: (node) => [
      "span",
      { "data-editor": "math-inline", title: node.attrs.formula },
      node.attrs.formula || "(公式)",
    ],
  },
  parser: {
    match: is("inlineMath"),
    runner: (s, node, type) => {
      s.addNode(type, { formula: (node as { value: string }).value ?? "" });
    },
  },
  serializer: (node) => ({ type: "inlineMath", value: node.attrs.formula }) as MdNode,
};

const mathNode: NodeExtension = {
  name: "math",
  remarkType: "math",
  schema: {
    group: "block",
    atom: true,
    attrs: {
      formula: { default: "" },
      fontSize: { default: null },
      caption: { default: "" },
      showCaption: { default: true },
    },
    parseDOM: [
      {
        tag: "section[data-editor=math-block]",
        getAttrs: (dom) => {
          const el = dom as HTMLElement;
          return {
            formula: el.getAttribute("title") ?? "",
            fontSize: fontSizeOf(Number(el.getAttribute("data-font-size"))),
          };
        },
      },
    ],
    toDOM: (node) => [
      "section",
      { "data-editor": "math-block", title: node.attrs.formula || null, "data-font-size": node.attrs.fontSize },
      node.attrs.formula || "(公式)",
    ],
  },
  parser: {
    match: is("math"),
    runner: (s, node, type) => {
      const meta = metaOf(node);
      s.addNode(type, {
        formula: (node as { value: string }).value ?? "",
        fontSize: fontSizeOf(meta.fontSize),
        caption: typeof meta.caption === "string" ? meta.caption : "",
        showCaption: meta.showCaption !== false,
      });
    },
  },
  serializer: (node) => {
    const meta: Record<string, unknown> = {};
    if (node.attrs.fontSize !== null && node.attrs.fontSize !== 1) meta.fontSize = node.attrs.fontSize;
    if (node.attrs.caption) meta.caption = node.attrs.caption;
    if (node.attrs.showCaption === false) meta.showCaption = false;
    const math: MdNode = { type: "math", value: node.attrs.formula } as MdNode;
    if (Object.keys(meta).length) math.data = { meta } as never;
    return math;
  },
};

// ---------------------------------------------------------------- diagrams

const DIAGRAM_HEADER = /^---[ ]*\n([\s\S]*?)\n---[ ]*\n/;

/** The block settings kept in a diagram source's YAML header. */
export function readDiagramSettings(code: string): Record<string, unknown> {
  const m = DIAGRAM_HEADER.exec(code);
  if (!m) return {};
  let header: unknown;
  try {
    header = loadYaml(m[1]);
  } catch {
    return {};
  }
  if (!header || typeof header !== "object" || Array.isArray(header)) return {};
  const record = header as Record<string, unknown>;
  const keys = Object.keys(record);
  const config = record.config;
  if (keys.length === 1 && keys[0] === "config" && config && typeof config === "object" && !Array.isArray(config)) {
    return config as Record<string, unknown>;
  }
  return record;
}

const mermaidNode: NodeExtension = {
  name: "mermaid",
  remarkType: "mermaid",
  schema: {
    group: "block",
    atom: true,
    attrs: {
      code: { default: "" },
      scale: { default: null },
      caption: { default: "" },
      showCaption: { default: true },
    },
    parseDOM: [
      {
        tag: "div[data-editor=mermaid]",
        getAttrs: (dom) => {
          const el = dom as HTMLElement;
          const scale = el.getAttribute("data-scale");
          return { code: el.getAttribute("data-code") ?? "", scale: scale === null ? null : Number(scale) };
        },
      },
    ],
    toDOM: (node) => [
      "div",
      { "data-editor": "mermaid", "data-code": node.attrs.code, "data-scale": node.attrs.scale },
      node.attrs.code || "(Mermaid 图表)",
    ],
  },
  parser: {
    match: is("mermaid"),
    runner: (s, node, type) => {
      const code = (node as { value?: string }).value ?? "";
      const settings = readDiagramSettings(code);
      s.addNode(type, {
        code,
        scale: typeof settings.scale === "number" ? settings.scale : null,
        caption: typeof settings.caption === "string" ? settings.caption : "",
        showCaption: settings.showCaption !== false,
      });
    },
  },
  serializer: (node) => ({ type: "code", lang: "mermaid", meta: null, value: node.attrs.code }),
};

// ---------------------------------------------------------------- front matter

export function frontmatterVisible(rawYaml: string, delimiter: string): boolean {
  if (delimiter === "+++") return true;
  try {
    const data = loadYaml(rawYaml) as Record<string, unknown> | null;
    return !(data && typeof data === "object" && data._visible === false);
  } catch {
    return true;
  }
}

const frontmatterNode: NodeExtension = {
  name: "yaml_frontmatter",
  remarkType: "yaml_frontmatter",
  preprocessor: frontmatterToComment,
  schema: {
    group: "block",
    atom: true,
    attrs: { rawYaml: { default: "" }, visible: { default: true }, delimiter: { default: "---" } },
    parseDOM: [
      {
        tag: "section[data-editor=yaml]",
        getAttrs: (dom) => {
          const el = dom as HTMLElement;
          const delimiter = el.getAttribute("data-delimiter") === "+++" ? "+++" : "---";
          const rawYaml = el.getAttribute("data-yaml") ?? "";
          return { rawYaml, delimiter, visible: frontmatterVisible(rawYaml, delimiter) };
        },
      },
    ],
    toDOM: (node) => [
      "section",
      {
        "data-editor": "yaml",
        "data-visible": String(node.attrs.visible),
        "data-yaml": node.attrs.rawYaml,
        "data-delimiter": node.attrs.delimiter === "+++" ? "+++" : null,
      },
    ],
  },
  parser: {
    match: is("yaml_frontmatter"),
    runner: (s, node, type) => {
      const fm = node as unknown as { value: string; delimiter: string };
      const delimiter = fm.delimiter === "+++" ? "+++" : "---";
      s.addNode(type, { rawYaml: fm.value, delimiter, visible: frontmatterVisible(fm.value, delimiter) });
    },
  },
  serializer: (node) => {
    const d = node.attrs.delimiter === "+++" ? "+++" : "---";
    const raw = String(node.attrs.rawYaml ?? "");
    // An empty body keeps a blank line between the delimiters: two delimiter
    // lines with nothing between them read back as two rules.
    return { type: "html", value: raw ? `${d}\n${raw}\n${d}` : `${d}\n\n${d}`, data: { verbatim: true } } as MdNode;
  },
};

// ---------------------------------------------------------------- footnotes

const footnoteRefNode: NodeExtension = {
  name: "footnoteRef",
  remarkType: "footnote",
  schema: {
    group: "inline",
    inline: true,
    atom: true,
    attrs: { id: { default: null }, content: { default: "" } },
    parseDOM: [
      {
        tag: "sup[data-editor=footnote-sup]",
        getAttrs: (dom) => ({
          id: (dom as HTMLElement).getAttribute("data-id"),
          content: (dom as HTMLElement).getAttribute("title") ?? "",
        }),
      },
    ],
    toDOM: (node) => [
      "sup",
      { "data-editor": "footnote-sup", "data-id": node.attrs.id, title: node.attrs.content || "(空)" },
      `[${node.attrs.id}]`,
    ],
  },
  parser: {
    match: is("footnote"),
    runner: (s, node, type) => {
      const fn = node as { label?: string; identifier: string; content?: string };
      s.addNode(type, { id: fn.label ?? fn.identifier, content: fn.content ?? "" });
    },
  },
  serializer: (node, s) => {
    const id = String(node.attrs.id ?? "");
    s.addFootnoteDefinition(id, String(node.attrs.content ?? ""));
    return { type: "footnoteReference", identifier: id.toLowerCase(), label: id };
  },
};

const footnoteMetaNode: NodeExtension = {
  name: "footnoteMeta",
  remarkType: "footnoteMeta",
  schema: {
    group: "block",
    atom: true,
    attrs: { title: { default: DEFAULT_FOOTNOTE_TITLE } },
    toDOM: () => ["div", { "data-editor": "footnote-meta", hidden: "true" }],
  },
  parser: {
    match: is("footnoteMeta"),
    runner: (s, node, type) => {
      s.addNode(type, { title: (node as { title?: string }).title ?? DEFAULT_FOOTNOTE_TITLE });
    },
  },
  serializer: (node) => {
    const title = String(node.attrs.title ?? "");
    if (!title || title === DEFAULT_FOOTNOTE_TITLE) return null;
    return { type: "html", value: `<!-- @node:footnote title="${encodeQuoted(title)}" -->` };
  },
};

// ---------------------------------------------------------------- small atoms

const emojiNode: NodeExtension = {
  name: "emoji",
  remarkType: "emoji",
  schema: {
    group: "inline",
    inline: true,
    atom: true,
    attrs: { shortcode: { default: "" } },
    parseDOM: [
      {
        tag: "span[data-editor=emoji]",
        getAttrs: (dom) => ({ shortcode: (dom as HTMLElement).getAttribute("data-shortcode") ?? "" }),
      },
    ],
    toDOM: (node) => [
      "span",
      { "data-editor": "emoji", "data-shortcode": node.attrs.shortcode },
      emojiFor(node.attrs.shortcode) ?? `:${node.attrs.shortcode}:`,
    ],
  },
  parser: {
    match: is("emoji"),
    runner: (s, node, type) => {
      s.addNode(type, { shortcode: (node as { shortcode?: string }).shortcode ?? "" });
    },
  },
  serializer: (node) => ({ type: "text", value: `:${node.attrs.shortcode}:` }),
};

const tocNode: NodeExtension = {
  name: "toc",
  remarkType: "toc",
  schema: {
    group: "block",
    atom: true,
    attrs: { exportEnabled: { default: true } },
    parseDOM: [
      {
        tag: "section[data-editor=toc]",
        getAttrs: (dom) => ({ exportEnabled: (dom as HTMLElement).getAttribute("data-toc-export") !== "false" }),
      },
    ],
    toDOM: (node) => ["section", { "data-editor": "toc", "data-toc-export": String(node.attrs.exportEnabled) }],
  },
  parser: {
    match: is("toc"),
    runner: (s, node, type) => {
      s.addNode(type, { exportEnabled: (node as { exportEnabled?: boolean }).exportEnabled !== false });
    },
  },
  serializer: (node) =>
    ({
      type: "html",
      value: node.attrs.exportEnabled === false ? "<!-- @node:toc export=false -->" : "<!-- @node:toc -->",
      data: { toc: node.attrs.exportEnabled !== false },
    }) as MdNode,
};

// ---------------------------------------------------------------- plugin parts

/**
 * The Markdown parts of the editor plugins, by manifest id, in manifest
 * order. The editor's plugin records spread these in.
 */
export const markdownPluginParts: Array<{ id: string; after?: string[]; plugin: EditorPlugin }> = [
  {
    id: "supersub",
    plugin: {
      name: "supersub",
      marks: [htmlMark("sup", "sup", "superscript", "sup"), htmlMark("sub", "sub", "subscript", "sub")],
      remarkPlugins: [supSubPlugin],
    },
  },
  { id: "emoji", plugin: { name: "emoji", nodes: [emojiNode], remarkPlugins: [emojiPlugin] } },
  {
    id: "highlight",
    plugin: {
      name: "highlight",
      marks: [{ ...htmlMark("highlight", "mark", "highlight", "highlight"), preprocessor: highlightShorthand }],
      remarkPlugins: [highlightPlugin],
    },
  },
  { id: "toc", plugin: { name: "toc", nodes: [tocNode], remarkPlugins: [tocPlugin] } },
  { id: "code-block", after: ["toc"], plugin: { name: "code-block", remarkPlugins: [directivePlugin] } },
  {
    id: "underline",
    plugin: {
      name: "underline",
      marks: [htmlMark("underline", "u", "underline", "underline")],
      remarkPlugins: [underlinePlugin],
    },
  },
  { id: "kbd", plugin: { name: "kbd", marks: [htmlMark("kbd", "kbd", "kbd", "kbd")], remarkPlugins: [kbdPlugin] } },
  {
    id: "table-ui",
    plugin: {
      name: "table-ui",
      remarkPlugins: [tableHeaderPlugin],
      tableCellAttrs: {
        align: {
          default: null,
          getFromDOM: (dom) => dom.style.textAlign || null,
          setDOMAttr: (value, attrs) => {
            if (value) attrs.style = `${(attrs.style as string) ?? ""}text-align: ${value};`;
          },
        },
      },
    },
  },
  { id: "image", plugin: { name: "image-editor", nodes: [imageNode, blockImageNode] } },
  { id: "blockquote-alert", plugin: { name: "blockquote-alert", nodes: [alertNode] } },
  {
    id: "footnote",
    plugin: { name: "footnote", nodes: [footnoteRefNode, footnoteMetaNode], remarkPlugins: [footnotePlugin] },
  },
  {
    id: "math",
    after: ["toc"],
    plugin: { name: "math", nodes: [inlineMathNode, mathNode], remarkPlugins: [mathPlugin, directivePlugin] },
  },
  { id: "mermaid", plugin: { name: "mermaid", nodes: [mermaidNode], remarkPlugins: [mermaidPlugin] } },
  {
    id: "yaml-frontmatter",
    plugin: { name: "yaml_frontmatter", nodes: [frontmatterNode], remarkPlugins: [frontmatterPlugin] },
  },
];

export type { Node, NodeSpec };
