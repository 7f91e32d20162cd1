// The first screen of a file as the editor's own markup, built as text where
// there is no document to build it in (the parse worker, at a first start,
// for the start's copy of the frame to show before the editor has loaded).
// Only blocks the editor draws straight from its schema are written, from
// the top, up to the first block of any other kind (a code block, an image,
// a table, a formula and the like have views of their own; a heading below
// the fourth level has rules the copy does not carry): the copy shows fewer
// blocks, never other ones. Bare addresses are marked as the editor's
// view decorates them. Every text and attribute is escaped, so nothing in the
// file becomes markup.

import type { Nodes, PhrasingContent, Root, RootContent } from "mdast";
import { bareAddressesIn } from "./bareAddresses";
import { previewCut } from "./previewCut";
import { safeUrl } from "./safeUrl";

/** A text this long or shorter is read whole; a longer one to a cut in the stretch after it. */
const SCREEN_CHARS = 3_000;
const SCREEN_CUT_UNTIL = 6_000;

/**
 * The part of `text` whose blocks read as the whole text's first blocks, or
 * null where none can be cut: the whole text up to `chars` long, else the
 * part to a cut between `chars` and `cutUntil`.
 */
export function firstScreenText(text: string, chars = SCREEN_CHARS, cutUntil = SCREEN_CUT_UNTIL): string | null {
  if (text.length <= chars) return text;
  const cut = previewCut(text, chars, cutUntil);
  return cut === null ? null : text.slice(0, cut);
}

const escapeText = (s: string) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const escapeAttr = (s: string) => escapeText(s).replace(/"/g, "&quot;");

/** A mark as the editor's schema draws it: its rank (the schema's order of marks), an identity and its opening tag. */
interface MarkOut {
  rank: number;
  key: string;
  tag: string;
  open: string;
}

const plainMark = (rank: number, tag: string, attrs: string): MarkOut => ({
  rank,
  key: tag + attrs,
  tag,
  open: `<${tag}${attrs}>`,
});
const STRONG = plainMark(0, "strong", ' data-editor="bold"');
const EM = plainMark(1, "em", ' data-editor="italic"');
const CODE = plainMark(2, "code", ' data-editor="inline-code"');
const LINK_RANK = 4;
const DEL = plainMark(5, "del", ' data-editor="strikethrough"');

function linkMark(url: string, title: string | null | undefined): MarkOut {
  const href = safeUrl(url);
  let attrs = ' data-editor="link"';
  if (href !== "#") attrs += ` href="${escapeAttr(href)}"`;
  if (title) attrs += ` title="${escapeAttr(title)}"`;
  return { rank: LINK_RANK, key: `a${attrs}`, tag: "a", open: `<a${attrs}>` };
}

type Run = { text: string; marks: MarkOut[] } | { br: true; marks: MarkOut[] };

/** The inline content as runs of text under their marks, or null when it holds anything but text, marks and breaks. */
function runsOf(kids: readonly PhrasingContent[], marks: MarkOut[], out: Run[]): boolean {
  const under = (mark: MarkOut) => [...marks.filter((m) => m.rank !== mark.rank), mark].sort((a, b) => a.rank - b.rank);
  for (const kid of kids) {
    switch (kid.type) {
      case "text":
        if (kid.value) out.push({ text: kid.value, marks });
        break;
      case "inlineCode":
        if (kid.value) out.push({ text: kid.value, marks: under(CODE) });
        break;
      case "break":
        out.push({ br: true, marks });
        break;
      case "strong":
        if (!runsOf(kid.children, under(STRONG), out)) return false;
        break;
      case "emphasis":
        if (!runsOf(kid.children, under(EM), out)) return false;
        break;
      case "delete":
        if (!runsOf(kid.children, under(DEL), out)) return false;
        break;
      case "link":
        if (!runsOf(kid.children, under(linkMark(kid.url, kid.title)), out)) return false;
        break;
      default:
        return false;
    }
  }
  return true;
}

/**
 * A text outside links with its bare addresses wrapped as the editor's view
 * decorates them (innermost, inside the marks).
 */
function textHtml(text: string, marks: readonly MarkOut[]): string {
  if (marks.some((m) => m.rank === LINK_RANK)) return escapeText(text);
  let html = "";
  let at = 0;
  for (const a of bareAddressesIn(text)) {
    html += escapeText(text.slice(at, a.from));
    html += `<span data-editor="link" data-href="${escapeAttr(a.href)}" data-editor-decoration="true" class="md-autolink">`;
    html += `${escapeText(a.text)}</span>`;
    at = a.to;
  }
  return html + escapeText(text.slice(at));
}

const sameMarks = (a: readonly MarkOut[], b: readonly MarkOut[]) =>
  a.length === b.length && a.every((m, i) => m.key === b[i]!.key);

/** The runs as the editor's view writes them: marks shared with the run before stay open. */
function inlineHtml(runs: readonly Run[]): string {
  // Neighbouring texts under the same marks are one text in the editor's document, where its addresses are found.
  const merged: Run[] = [];
  for (const run of runs) {
    const last = merged[merged.length - 1];
    if (last && "text" in last && "text" in run && sameMarks(last.marks, run.marks))
      merged[merged.length - 1] = { text: last.text + run.text, marks: last.marks };
    else merged.push(run);
  }
  let html = "";
  let open: MarkOut[] = [];
  for (const run of merged) {
    let keep = 0;
    while (keep < open.length && keep < run.marks.length && open[keep]!.key === run.marks[keep]!.key) keep++;
    for (let i = open.length - 1; i >= keep; i--) html += `</${open[i]!.tag}>`;
    for (let i = keep; i < run.marks.length; i++) html += run.marks[i]!.open;
    open = run.marks;
    html += "br" in run ? "<br>" : textHtml(run.text, run.marks);
  }
  for (let i = open.length - 1; i >= 0; i--) html += `</${open[i]!.tag}>`;
  return html;
}

function paragraphHtml(kids: readonly PhrasingContent[]): string | null {
  const runs: Run[] = [];
  return runsOf(kids, [], runs) ? `<p data-editor="paragraph">${inlineHtml(runs)}</p>` : null;
}

/** A list item of paragraphs only: a nested list or quote has rules the copy may not carry. */
function itemsHtml(items: readonly Nodes[]): string | null {
  let html = "";
  for (const item of items) {
    if (item.type !== "listItem" || typeof item.checked === "boolean" || item.children.length === 0) return null;
    html += "<li>";
    for (const kid of item.children) {
      const p = kid.type === "paragraph" ? paragraphHtml(kid.children) : null;
      if (p === null) return null;
      html += p;
    }
    html += "</li>";
  }
  return html;
}

/** One top-level block as the editor draws it, or null when the editor draws it through a view of its own. */
export function blockHtml(block: RootContent): string | null {
  switch (block.type) {
    case "paragraph":
      return paragraphHtml(block.children);
    case "heading": {
      // The copy of the frame carries the rules of the first four levels only (all it can hold in one screen).
      if (block.depth > 4) return null;
      const runs: Run[] = [];
      const level = Math.max(1, block.depth);
      return runsOf(block.children, [], runs)
        ? `<h${level} data-editor="h${level}">${inlineHtml(runs)}</h${level}>`
        : null;
    }
    case "thematicBreak":
      return '<hr data-editor="divider" contenteditable="false">';
    case "blockquote": {
      let inner = "";
      for (const kid of block.children) {
        const p = kid.type === "paragraph" ? paragraphHtml(kid.children) : null;
        if (p === null) return null;
        inner += p;
      }
      return inner
        ? `<blockquote data-editor="quote"><section class="ravlomd-quote-content">${inner}</section></blockquote>`
        : null;
    }
    case "list": {
      const items = itemsHtml(block.children);
      if (items === null) return null;
      if (!block.ordered) return `<ul data-editor="ul">${items}</ul>`;
      const start = block.start ?? 1;
      return start === 1 ? `<ol data-editor="ol">${items}</ol>` : `<ol data-editor="ol" start="${start}">${items}</ol>`;
    }
    default:
      return null;
  }
}

export interface FirstScreen {
  /** The blocks' markup, in order. */
  html: string;
  /** The tag of the first block ("h1", "p"…). */
  first: string;
  blocks: number;
}

/** The tree's leading blocks the editor draws from its schema alone; null when the first is not one. */
export function firstScreenOf(tree: Root): FirstScreen | null {
  let html = "";
  let blocks = 0;
  let first = "";
  for (const block of tree.children) {
    const out = blockHtml(block);
    if (out === null) break;
    if (blocks === 0) first = /^<(\w+)/.exec(out)![1]!;
    html += out;
    blocks++;
  }
  return blocks === 0 ? null : { html, first, blocks };
}

/** The parse worker's message for a first screen: asked with the file's text, answered with its markup (null for none). */
export const FIRST_SCREEN = "FIRST_SCREEN";
export interface FirstScreenRequest {
  type: typeof FIRST_SCREEN;
  text: string;
}
export interface FirstScreenAnswer {
  type: typeof FIRST_SCREEN;
  html: string | null;
  first: string;
}
