// The text forms of editor content on the clipboard: Markdown of a slice
// (written with the session's writing style), plain text, the HTML of a
// slice, and what a copied table-of-contents block becomes.
import { DOMSerializer, Fragment, type Node, type Schema, type Slice } from "prosemirror-model";
import type { EditorState } from "prosemirror-state";
import { defaultMarkdownContext, slugify, writeNormalised, type EditorContext } from "../../markdown";
import { scopedLog } from "../../base/logger";
const log = scopedLog("clipboard");

/** Plain text of a slice: its text, blocks separated by a blank line. */
export function plainTextOfSlice(slice: Slice): string {
  return slice.content.textBetween(0, slice.content.size, "\n\n", "\n");
}

/** The slice as a document: inline content is wrapped in a paragraph. */
function documentOf(slice: Slice, schema: Schema): Node | null {
  let content = slice.content;
  if (content.firstChild?.isInline) content = Fragment.from(schema.nodes.paragraph.createAndFill(null, content));
  try {
    return schema.topNodeType.createAndFill(null, content) ?? null;
  } catch {
    return null;
  }
}

/** Markdown of a slice: the writer's form with the session's style, one final line break removed. */
export function markdownOfSlice(slice: Slice, schema: Schema, context: EditorContext | null): string {
  if (!context) log.warn("未取到本视图所属实例的 ctx：Markdown 按默认符号序列化（不退回模块级全局）");
  const doc = documentOf(slice, schema);
  if (!doc) return plainTextOfSlice(slice);
  try {
    const written = writeNormalised(doc, {}, context ?? defaultMarkdownContext()).markdown;
    return written.endsWith("\n") ? written.slice(0, -1) : written;
  } catch {
    return plainTextOfSlice(slice);
  }
}

/** The DOM serialization of a slice as HTML text. */
export function htmlOfSlice(slice: Slice, schema: Schema): string {
  const holder = document.createElement("div");
  holder.appendChild(DOMSerializer.fromSchema(schema).serializeFragment(slice.content, { document }));
  return holder.innerHTML;
}

interface Heading {
  level: number;
  text: string;
  slug: string;
}

function headingsOf(doc: Node): Heading[] {
  const seen = new Map<string, number>();
  const out: Heading[] = [];
  doc.descendants((node) => {
    if (node.type.name !== "heading") return true;
    const text = node.textContent;
    const base = slugify(text);
    const n = seen.get(base) ?? 0;
    seen.set(base, n + 1);
    out.push({ level: Number(node.attrs.level) || 1, text, slug: n === 0 ? base : `${base}-${n}` });
    return false;
  });
  return out;
}

const escapeHtml = (s: string) =>
  s.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]!);

/** What a copied TOC block puts on the clipboard: the headings as a list, in text and HTML. */
export function tocPayload(state: EditorState): { text: string; html: string } {
  const headings = headingsOf(state.doc);
  const text = headings.length
    ? headings.map((h) => "  ".repeat(Math.max(0, h.level - 1)) + "- " + h.text).join("\n")
    : "<!-- @node:toc -->";
  // Nested lists: one level of <ul> per heading level below the first.
  let html = "";
  let depth = 0;
  for (const h of headings) {
    const level = Math.max(1, h.level);
    while (depth < level) {
      html += '<ul class="toc-list">';
      depth++;
    }
    while (depth > level) {
      html += "</ul>";
      depth--;
    }
    html += `<li><a href="#${escapeHtml(h.slug)}">${escapeHtml(h.text)}</a></li>`;
  }
  while (depth-- > 0) html += "</ul>";
  return { text, html: `<section data-editor="toc" data-toc-export="true">${html}</section>` };
}
