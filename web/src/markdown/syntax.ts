// Syntax-tree transforms run after parsing, in the fixed order the worker
// and the main thread share.

import type { Html, Nodes, Parent, Root, RootContent, Text } from "mdast";
import remarkMath from "remark-math";
import {
  FOOTNOTE_DIRECTIVE,
  FRONTMATTER_DIRECTIVE,
  TOC_DIRECTIVE,
  attachDirectives,
  decodeFrontmatterBody,
  parseDirectiveAttrs,
} from "./dialect/comments";
import type { SyntaxPlugin, SyntaxTransform } from "./types";

export const DEFAULT_FOOTNOTE_TITLE = "引用与注解";

/** Whole-tag-name tests: `<sup` must not match `<super>`, `<u` not `<ul>`. */
export function opensTag(html: string, tag: string): boolean {
  return new RegExp(`^<${tag}(?=[\\s/>])`, "i").test(html.trim());
}

export function closesTag(html: string, tag: string): boolean {
  return new RegExp(`^</${tag}\\s*>$`, "i").test(html.trim());
}

type AnyParent = Parent & { children: RootContent[] };

/** Plain text of a tree node (values of its leaves, in order). */
export function treeText(node: Nodes): string {
  if ("value" in node && typeof node.value === "string") return node.value;
  if ("children" in node) return (node.children as Nodes[]).map(treeText).join("");
  if (node.type === "image") return node.alt ?? "";
  return "";
}

function eachParent(tree: Nodes, f: (parent: AnyParent) => void): void {
  const walk = (node: Nodes) => {
    if (!("children" in node)) return;
    f(node as AnyParent);
    for (const child of (node as AnyParent).children) walk(child);
  };
  walk(tree);
}

/** Turns `<tag>` … `</tag>` HTML pairs among siblings into nodes of `type`. */
function pairHtmlTags(tree: Nodes, tag: string, type: string): void {
  eachParent(tree, (parent) => {
    const kids = parent.children;
    if (kids.length < 3) return;
    for (let i = 0; i < kids.length; i++) {
      const open = kids[i];
      if (open.type !== "html" || !opensTag(open.value, tag)) continue;
      let close = -1;
      for (let j = i + 1; j < kids.length; j++) {
        const k = kids[j];
        if (k.type === "html" && closesTag(k.value, tag)) {
          close = j;
          break;
        }
      }
      if (close < 0) continue;
      const inner = kids.slice(i + 1, close);
      const node = { type, children: inner } as unknown as RootContent;
      if (open.position && kids[close].position) {
        node.position = { start: open.position.start, end: kids[close].position!.end };
      }
      kids.splice(i, close - i + 1, node);
    }
  });
}

const REPAIR_MARKERS: Array<[string, string]> = [
  ["**", "strong"],
  ["~~", "delete"],
  ["*", "emphasis"],
];

function endsWithMarker(text: string, marker: string): boolean {
  if (!text.endsWith(marker)) return false;
  const before = text.slice(0, -marker.length);
  if (marker === "*") return !before.endsWith("*");
  if (marker === "**") return !before.endsWith("*");
  return true;
}

/**
 * Emphasis that the parser could not close because an HTML pair (now a
 * superscript or subscript) stands inside it: `**x<sup>2</sup>**`.
 */
function repairEmphasis(tree: Nodes): void {
  eachParent(tree, (parent) => {
    const kids = parent.children;
    if (kids.length < 3) return;
    for (const [marker, type] of REPAIR_MARKERS) {
      for (let i = 0; i < kids.length; i++) {
        const open = kids[i];
        if (open.type !== "text" || !endsWithMarker(open.value, marker)) continue;
        for (let j = i + 2; j < kids.length; j++) {
          const close = kids[j];
          if (close.type !== "text" || !close.value.startsWith(marker)) continue;
          const inner = kids.slice(i + 1, j);
          const special = inner.some(
            (n) => n.type === "html" || (n.type as string) === "superscript" || (n.type as string) === "subscript",
          );
          if (!special || inner.some((n) => n.type === type)) break;
          open.value = open.value.slice(0, -marker.length);
          close.value = close.value.slice(marker.length);
          const node = { type, children: inner } as unknown as RootContent;
          kids.splice(i + 1, inner.length, node);
          break;
        }
      }
      for (let i = kids.length - 1; i >= 0; i--) {
        const k = kids[i];
        if (k.type === "text" && k.value === "") kids.splice(i, 1);
      }
    }
  });
}

export const supSubTransform: SyntaxTransform = (tree) => {
  pairHtmlTags(tree, "sup", "superscript");
  pairHtmlTags(tree, "sub", "subscript");
  repairEmphasis(tree);
};

// ---------------------------------------------------------------- emoji

let knownShortcodes: ReadonlyMap<string, string> = new Map(
  Object.entries({
    smile: "😄",
    smiley: "😃",
    grin: "😁",
    joy: "😂",
    wink: "😉",
    blush: "😊",
    heart_eyes: "😍",
    thinking: "🤔",
    sob: "😭",
    cry: "😢",
    angry: "😠",
    sunglasses: "😎",
    "+1": "👍",
    "-1": "👎",
    thumbsup: "👍",
    thumbsdown: "👎",
    clap: "👏",
    pray: "🙏",
    ok_hand: "👌",
    wave: "👋",
    muscle: "💪",
    heart: "❤️",
    broken_heart: "💔",
    star: "⭐",
    fire: "🔥",
    sparkles: "✨",
    tada: "🎉",
    rocket: "🚀",
    warning: "⚠️",
    white_check_mark: "✅",
    x: "❌",
    question: "❓",
    exclamation: "❗",
    bulb: "💡",
    memo: "📝",
    book: "📖",
    calendar: "📅",
    pushpin: "📌",
    link: "🔗",
    lock: "🔒",
    key: "🔑",
    bug: "🐛",
    coffee: "☕",
    sun: "☀️",
    cloud: "☁️",
    zap: "⚡",
    eyes: "👀",
    100: "💯",
    check: "✔️",
  }),
);

/** The emoji table (shortcode name to character) the reader recognises. */
export function setKnownEmoji(table: ReadonlyMap<string, string>): void {
  knownShortcodes = table;
}

export function emojiFor(shortcode: string): string | undefined {
  return knownShortcodes.get(shortcode);
}

const SHORTCODE = /:([\w+-]+):/g;

export const emojiTransform: SyntaxTransform = (tree) => {
  eachParent(tree, (parent) => {
    for (let i = 0; i < parent.children.length; i++) {
      const child = parent.children[i];
      if (child.type !== "text" || !child.value.includes(":")) continue;
      const parts: RootContent[] = [];
      let last = 0;
      SHORTCODE.lastIndex = 0;
      for (let m = SHORTCODE.exec(child.value); m; m = SHORTCODE.exec(child.value)) {
        if (!knownShortcodes.has(m[1])) {
          SHORTCODE.lastIndex = m.index + m[0].length - 1;
          continue;
        }
        if (m.index > last) parts.push({ type: "text", value: child.value.slice(last, m.index) });
        parts.push({ type: "emoji", shortcode: m[1] } as unknown as RootContent);
        last = m.index + m[0].length;
      }
      if (!parts.length) continue;
      if (last < child.value.length) parts.push({ type: "text", value: child.value.slice(last) });
      parent.children.splice(i, 1, ...parts);
      i += parts.length - 1;
    }
  });
};

export const highlightTransform: SyntaxTransform = (tree) => pairHtmlTags(tree, "mark", "highlight");
export const underlineTransform: SyntaxTransform = (tree) => pairHtmlTags(tree, "u", "underline");
export const kbdTransform: SyntaxTransform = (tree) => pairHtmlTags(tree, "kbd", "kbd");

// ---------------------------------------------------------------- TOC

export function tocExportOf(attrs: string | undefined): boolean {
  if (!attrs) return true;
  const value = parseDirectiveAttrs(attrs).export;
  return !(value === false || value === "false" || value === 0 || value === "0");
}

/** A list the writer could have generated: items of one link to "#…", nested alike. */
export function isGeneratedTocList(node: Nodes): boolean {
  if (node.type !== "list" || node.ordered) return false;
  return node.children.every((item) => {
    const [first, ...rest] = item.children;
    if (!first || first.type !== "paragraph" || first.children.length !== 1) return false;
    const link = first.children[0];
    if (link.type !== "link" || !link.url.startsWith("#")) return false;
    return rest.length === 0 || (rest.length === 1 && isGeneratedTocList(rest[0]));
  });
}

const BLOCK_PARENTS = new Set(["root", "blockquote", "listItem", "footnoteDefinition"]);

export const tocTransform: SyntaxTransform = (tree) => {
  eachParent(tree, (parent) => {
    if (!BLOCK_PARENTS.has(parent.type)) return;
    const kids = parent.children;
    for (let i = 0; i < kids.length; i++) {
      const child = kids[i];
      if (child.type !== "html") continue;
      const m = TOC_DIRECTIVE.exec(child.value);
      if (!m) continue;
      const exportEnabled = tocExportOf(m[1]);
      const toc = { type: "toc", exportEnabled, position: child.position } as unknown as RootContent;
      const next = kids[i + 1];
      // Only a list the block itself would write again is its generated list;
      // any other list after the comment is the user's own content.
      if (exportEnabled && next && isGeneratedTocList(next)) {
        if (child.position && next.position) toc.position = { start: child.position.start, end: next.position.end };
        kids.splice(i, 2, toc);
      } else kids.splice(i, 1, toc);
    }
  });
};

export const directiveTransform: SyntaxTransform = attachDirectives;

export const tableHeaderTransform: SyntaxTransform = (tree) => {
  eachParent(tree, (parent) => {
    if (parent.type !== "table") return;
    const first = parent.children[0] as Parent | undefined;
    if (!first) return;
    for (const cell of first.children) (cell as { type: string }).type = "tableHeader";
  });
};

// ---------------------------------------------------------------- footnotes

/**
 * References become footnote nodes carrying their note's plain text. The
 * definitions stay in the root (the converter treats them as anchors that
 * produce nothing) so that block fidelity knows their source lines.
 */
export const footnoteTransform: SyntaxTransform = (tree) => {
  let title: string | null = null;
  let titleIndex = -1;
  for (let i = 0; i < tree.children.length; i++) {
    const child = tree.children[i];
    if (child.type !== "html") continue;
    const m = FOOTNOTE_DIRECTIVE.exec(child.value);
    if (!m) continue;
    const value = parseDirectiveAttrs(m[1]).title;
    if (title === null && value !== undefined) {
      title = String(value);
      titleIndex = i;
      continue;
    }
    tree.children.splice(i, 1);
    i--;
  }
  const definitions = new Map<string, string>();
  for (const child of tree.children) {
    if (child.type !== "footnoteDefinition") continue;
    const id = child.identifier.toLowerCase();
    if (definitions.has(id)) continue;
    definitions.set(
      id,
      child.children
        .filter((n) => n.type === "paragraph")
        .map((n) => treeText(n))
        .join("\n"),
    );
  }
  const hasDefinitions = definitions.size > 0;
  if (titleIndex >= 0) {
    const directive = tree.children[titleIndex] as Html;
    if (hasDefinitions && title !== DEFAULT_FOOTNOTE_TITLE) {
      tree.children[titleIndex] = {
        type: "footnoteMeta",
        title,
        position: directive.position,
      } as unknown as RootContent;
    } else tree.children.splice(titleIndex, 1);
  }
  if (!hasDefinitions) return;
  const visit = (node: Nodes) => {
    if (!("children" in node)) return;
    const kids = (node as AnyParent).children;
    for (let i = 0; i < kids.length; i++) {
      const child = kids[i];
      if (child.type === "footnoteReference") {
        kids[i] = {
          type: "footnote",
          identifier: child.identifier,
          label: child.label ?? child.identifier,
          content: definitions.get(child.identifier.toLowerCase()) ?? "",
          position: child.position,
        } as unknown as RootContent;
      } else if (child.type !== "footnoteDefinition") visit(child);
    }
  };
  visit(tree);
};

export const mermaidTransform: SyntaxTransform = (tree) => {
  eachParent(tree, (parent) => {
    parent.children.forEach((child, i) => {
      if (child.type === "code" && child.lang === "mermaid") {
        parent.children[i] = {
          type: "mermaid",
          value: child.value ?? "",
          position: child.position,
        } as unknown as RootContent;
      }
    });
  });
};

export const frontmatterTransform: SyntaxTransform = (tree) => {
  const first = tree.children.findIndex((c) => c.type === "html" && FRONTMATTER_DIRECTIVE.test(c.value));
  if (first < 0) return;
  const node = tree.children[first] as Html;
  const m = FRONTMATTER_DIRECTIVE.exec(node.value)!;
  tree.children[first] = {
    type: "yaml_frontmatter",
    value: decodeFrontmatterBody(m[2]),
    delimiter: m[1],
    position: node.position,
  } as unknown as RootContent;
};

/** Wraps a tree transform as a unified attacher. */
export function asAttacher(transform: SyntaxTransform, name: string): SyntaxPlugin {
  const attacher = function () {
    return (tree: Root) => transform(tree);
  };
  Object.defineProperty(attacher, "name", { value: name });
  return attacher;
}

export const supSubPlugin = asAttacher(supSubTransform, "supSub");
export const emojiPlugin = asAttacher(emojiTransform, "emoji");
export const highlightPlugin = asAttacher(highlightTransform, "highlight");
export const tocPlugin = asAttacher(tocTransform, "toc");
export const directivePlugin = asAttacher(directiveTransform, "directive");
export const underlinePlugin = asAttacher(underlineTransform, "underline");
export const kbdPlugin = asAttacher(kbdTransform, "kbd");
export const tableHeaderPlugin = asAttacher(tableHeaderTransform, "tableHeader");
export const footnotePlugin = asAttacher(footnoteTransform, "footnote");
export const mathPlugin: SyntaxPlugin = remarkMath;
export const mermaidPlugin = asAttacher(mermaidTransform, "mermaid");
export const frontmatterPlugin = asAttacher(frontmatterTransform, "frontmatter");

/** The fixed list, in order, that the parse worker uses. */
export const standardSyntaxPlugins: SyntaxPlugin[] = [
  supSubPlugin,
  emojiPlugin,
  highlightPlugin,
  tocPlugin,
  directivePlugin,
  underlinePlugin,
  kbdPlugin,
  tableHeaderPlugin,
  footnotePlugin,
  mathPlugin,
  directivePlugin,
  mermaidPlugin,
  frontmatterPlugin,
];

export type { Text };
