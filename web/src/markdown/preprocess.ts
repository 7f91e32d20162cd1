// Read-side text preprocessing: the dialect's leniencies ("-item" lists,
// bold next to CJK punctuation, "==mark==") applied before the Markdown
// parser sees the text. Works on LF-normalised text without a byte-order mark.

import { classifyFenceLines, outsideFences } from "./fences";
import { isHtmlPlaceholder, outsideHtmlBlocks } from "./htmlBlocks";
import { encodeFrontmatterBody } from "./dialect/comments";

/** Removes fence pairs of exactly three backticks that hold only blank lines. */
export function removeEmptyFences(text: string): string {
  if (!text.includes("```")) return text;
  const lines = text.split("\n");
  const kinds = classifyFenceLines(lines);
  const out: string[] = [];
  for (let i = 0; i < lines.length; i++) {
    if (kinds[i] === "open" && /^```[ \t]*$/.test(lines[i])) {
      let j = i + 1;
      while (j < lines.length && kinds[j] === "inside" && lines[j].trim() === "") j++;
      if (j < lines.length && kinds[j] === "close" && /^```[ \t]*$/.test(lines[j])) {
        out.push("");
        i = j;
        continue;
      }
    }
    out.push(lines[i]);
  }
  return out.join("\n");
}

const ORDERED_LINE = /^\d{1,9}\.\s+\S/;

function isParagraphText(line: string): boolean {
  if (line === "" || /^\s/.test(line)) return false;
  const trimmed = line.trim();
  if (/^[-+*#>|$`~]/.test(trimmed)) return false;
  if (/^\d{1,9}[.)]\s/.test(trimmed)) return false;
  return !trimmed.startsWith("<!--") && !isHtmlPlaceholder(trimmed);
}

/** Blanks after tight list markers and a blank line before "n. " after a paragraph. */
export function normaliseListMarkers(text: string): string {
  const lines = text.split("\n");
  for (let i = 0; i < lines.length; i++) {
    lines[i] = lines[i].replace(/^([-+])(?=[^\s#+-])/, "$1 ").replace(/^(\d+\.)(?=[^\s\d])/, "$1 ");
  }
  const out: string[] = [];
  for (let i = 0; i < lines.length; i++) {
    const m = ORDERED_LINE.exec(lines[i]);
    if (m && !/^0*1\./.test(lines[i]) && i > 0 && isParagraphText(lines[i - 1])) out.push("");
    out.push(lines[i]);
  }
  return out.join("\n");
}

/**
 * Block containers (quotes and list items) nested deeper than this are read
 * as text: the marker that would open the next level is escaped. Deeper
 * nesting shows nothing a reader can use, and the parser, the tree walks
 * and the engine's layout all grow with it (tens of thousands of levels
 * froze the page or overflowed the stack).
 */
export const MAX_CONTAINER_DEPTH = 100;

const CONTAINER_MARKER = /^[ \t]{0,3}(?:>[ \t]?|(?:[-+*]|\d{1,9}[.)])(?:[ \t]+|$))/;

function columnsOf(space: string): number {
  let columns = 0;
  for (const ch of space) columns = ch === "\t" ? columns + 4 - (columns % 4) : columns + 1;
  return columns;
}

/**
 * Escapes the first container marker of a line past `MAX_CONTAINER_DEPTH`
 * levels. A line's depth is the markers it starts with, plus half its
 * indentation for the lists it may continue (each list level indents by at
 * least two columns).
 */
export function limitContainerDepth(text: string): string {
  if (text.length < MAX_CONTAINER_DEPTH / 2) return text;
  const lines = text.split("\n");
  let changed = false;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line.length < MAX_CONTAINER_DEPTH / 2) continue;
    const indent = /^[ \t]*/.exec(line)![0];
    let depth = Math.floor(columnsOf(indent) / 2);
    let at = depth >= MAX_CONTAINER_DEPTH ? indent.length : 0;
    while (depth < MAX_CONTAINER_DEPTH) {
      const m = CONTAINER_MARKER.exec(line.slice(at));
      if (!m) break;
      at += m[0].length;
      depth++;
    }
    if (depth < MAX_CONTAINER_DEPTH) continue;
    const rest = line.slice(at);
    const marker = /^[ \t]*(?:>|[-+*](?=[ \t]|$)|\d{1,9}(?=[.)](?:[ \t]|$)))/.exec(rest);
    if (!marker) continue;
    const cut = at + marker[0].length;
    // "\>", "\-", or "12\." for an ordered marker.
    lines[i] = /\d$/.test(marker[0])
      ? `${line.slice(0, cut)}\\${line.slice(cut)}`
      : `${line.slice(0, cut - 1)}\\${line.slice(cut - 1)}`;
    changed = true;
  }
  return changed ? lines.join("\n") : text;
}

/**
 * Link and image brackets, and emphasis openers, nested deeper than this on
 * one line are read as text: the opener that would go past it is escaped.
 * The parser's cost grows with the square of the openers it has to match
 * (4,000 nested images took 40 s), and no reader follows such depth.
 */
export const MAX_INLINE_DEPTH = 100;

const PUNCT = /[\p{P}\p{S}]/u;
const SPACE = /\s/u;

interface InlineDepth {
  brackets: number;
  emphasis: number;
  strays: number;
}

/** A line with its too-deep inline openers escaped (the line itself when none is); `depth` carries on to the paragraph's next line. */
function limitLineNesting(line: string, depth: InlineDepth): string {
  let { brackets, emphasis, strays } = depth;
  let out: string[] | null = null;
  let copied = 0;
  const escapeRange = (from: number, to: number) => {
    out ??= [];
    out.push(line.slice(copied, from));
    for (let k = from; k < to; k++) out.push("\\" + line[k]);
    copied = to;
  };
  for (let i = 0; i < line.length; i++) {
    const c = line[i];
    if (c === "\\") {
      i++;
    } else if (c === "`") {
      // A code span holds no markup: skip to the run that closes it.
      let j = i;
      while (line[j] === "`") j++;
      const run = line.slice(i, j);
      let close = line.indexOf(run, j);
      while (close >= 0 && line[close + run.length] === "`") close = line.indexOf(run, close + run.length + 1);
      i = close >= 0 ? close + run.length - 1 : j - 1;
    } else if (c === "[") {
      if (brackets >= MAX_INLINE_DEPTH) escapeRange(i, i + 1);
      else brackets++;
    } else if (c === "]") {
      // A closer with no opener is text either way; escaped past the limit,
      // the parser no longer looks back for an opener at each one.
      if (brackets > 0) brackets--;
      else if (++strays > MAX_INLINE_DEPTH) escapeRange(i, i + 1);
    } else if (c === "*" || c === "_") {
      let j = i;
      while (line[j] === c) j++;
      const before = i === 0 ? " " : line[i - 1];
      const after = j >= line.length ? " " : line[j];
      const leftFlanking = !SPACE.test(after) && (!PUNCT.test(after) || SPACE.test(before) || PUNCT.test(before));
      const rightFlanking = !SPACE.test(before) && (!PUNCT.test(before) || SPACE.test(after) || PUNCT.test(after));
      const run = j - i;
      if (leftFlanking && !rightFlanking) {
        if (emphasis + run > MAX_INLINE_DEPTH) escapeRange(i, j);
        else emphasis += run;
      } else if (rightFlanking && !leftFlanking) {
        if (emphasis > 0) emphasis = Math.max(0, emphasis - run);
        else if ((strays += run) > MAX_INLINE_DEPTH) escapeRange(i, j);
      }
      i = j - 1;
    }
  }
  depth.brackets = brackets;
  depth.emphasis = emphasis;
  depth.strays = strays;
  if (!out) return line;
  const parts: string[] = out;
  parts.push(line.slice(copied));
  return parts.join("");
}

const LIST_ITEM_START = /^[ \t]{0,3}(?:[-+*]|\d{1,9}[.)])(?:[ \t]|$)/;

/**
 * Escapes the inline openers nested past `MAX_INLINE_DEPTH` within a
 * paragraph (lines up to a blank one). Indented code is left alone: its
 * text is not Markdown, and an escape there would show.
 */
export function limitInlineNesting(text: string): string {
  if (text.length < MAX_INLINE_DEPTH) return text;
  const lines = text.split("\n");
  let changed = false;
  const depth: InlineDepth = { brackets: 0, emphasis: 0, strays: 0 };
  let afterBlank = true;
  let inList = false;
  let inCode = false;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line.trim() === "") {
      depth.brackets = depth.emphasis = depth.strays = 0;
      afterBlank = true;
      continue;
    }
    // Indented lines after a blank one are code unless a list item holds them.
    const indented = columnsOf(/^[ \t]*/.exec(line)![0]) >= 4;
    if (indented && (inCode || (afterBlank && !inList))) {
      inCode = true;
      afterBlank = false;
      continue;
    }
    if (!indented) {
      inCode = false;
      if (LIST_ITEM_START.test(line)) inList = true;
      else if (afterBlank) inList = false;
    }
    afterBlank = false;
    if (!/[[\]*_]/.test(line)) continue;
    const limited = limitLineNesting(line, depth);
    if (limited !== line) {
      lines[i] = limited;
      changed = true;
    }
  }
  return changed ? lines.join("\n") : text;
}

const CJK_PUNCT = "“”‘’（）《》「」『』【】、，。；：？！—…·";
const ASCII_PUNCT = "!\"#$%&'()+,\\-./:;<=>?@\\[\\\\\\]^`{|}~";
const SET = `[${CJK_PUNCT}${ASCII_PUNCT}]`;

const OPEN_BEFORE_PUNCT = new RegExp(`(?<=[^\\s\\p{P}\\p{S}${CJK_PUNCT}])\\*\\*(?=${SET})`, "gu");
// Never right after a backslash: the joiner would take the escape away.
const CLOSE_AFTER_PUNCT = new RegExp(`(?<=${SET})(?<!\\\\)\\*\\*(?=[^\\s*\\p{P}\\p{S}${CJK_PUNCT}])`, "gu");
const BEFORE_URL = /\*\*(?=(?:https?:\/\/|mailto:|www\.)[^\n]*?\*\*)/gi;

/**
 * Picks the character the reader inserts beside bold markers: a
 * noncharacter that does not occur in the text, so that removing it after
 * parsing can never remove anything the user wrote. micromark decodes
 * character references to noncharacters as U+FFFD, so none can sneak in.
 */
export function pickJoiner(text: string): string | null {
  for (let code = 0xfdd0; code <= 0xfdef; code++) {
    const c = String.fromCharCode(code);
    if (!text.includes(c)) return c;
  }
  return null;
}

/** Inserts the joiner so that "**" beside CJK and other punctuation still opens and closes. */
export function insertJoiners(text: string, joiner: string): string {
  if (!text.includes("**")) return text;
  const taken = (s: string, i: number) => s[i] === joiner || s[i] === "\u200C";
  let out = text.replace(OPEN_BEFORE_PUNCT, (m, offset: number, s: string) => (taken(s, offset + 2) ? m : m + joiner));
  out = out.replace(CLOSE_AFTER_PUNCT, (m, offset: number, s: string) => (taken(s, offset - 1) ? m : joiner + m));
  out = out.replace(BEFORE_URL, (m, offset: number, s: string) => (taken(s, offset + 2) ? m : m + joiner));
  return out;
}

/** Offsets [from, to) of inline code spans on one line. */
export function codeSpans(line: string): Array<[number, number]> {
  const spans: Array<[number, number]> = [];
  let i = 0;
  while (i < line.length) {
    if (line[i] === "\\" && line[i + 1] === "`") {
      i += 2;
      continue;
    }
    if (line[i] !== "`") {
      i++;
      continue;
    }
    let n = 0;
    while (line[i + n] === "`") n++;
    const start = i;
    let j = i + n;
    let closed = -1;
    while (j < line.length) {
      if (line[j] !== "`") {
        j++;
        continue;
      }
      let m = 0;
      while (line[j + m] === "`") m++;
      if (m === n) {
        closed = j + m;
        break;
      }
      j += m;
    }
    if (closed < 0) {
      i = start + n;
      continue;
    }
    spans.push([start, closed]);
    i = closed;
  }
  return spans;
}

const HIGHLIGHT = /==(?=[^\s=])([^=]*?[^\s=])==/g;
// Web addresses, link destinations and definitions: "==" there is part of the
// address (base64 in badge URLs), never a highlight.
const ADDRESS = /(?:https?:\/\/|www\.)[^\s<>]*|\]\([^)\s]*|^ {0,3}\[[^\]]+\]:\s*\S+/gi;

/**
 * Replaces every "==text==" of a line that the reader takes as a highlight:
 * none inside inline code, a web address or a link destination.
 */
export function replaceHighlights(line: string, replace: (inner: string) => string): string {
  if (!line.includes("==")) return line;
  const spans = codeSpans(line);
  for (const m of line.matchAll(ADDRESS)) spans.push([m.index, m.index + m[0].length]);
  const inside = (i: number) => spans.some(([a, b]) => i >= a && i < b);
  return line.replace(HIGHLIGHT, (m, inner: string, offset: number) =>
    inside(offset) || inside(offset + m.length - 1) ? m : replace(inner),
  );
}

/** "==text==" to "<mark>text</mark>". */
export function highlightShorthand(text: string): string {
  if (!text.includes("==")) return text;
  const [head, body] = splitLeadingFrontmatter(text);
  return (
    head +
    outsideHtmlBlocks(body, (markdown) =>
      outsideFences(markdown, (outer) =>
        outer
          .split("\n")
          .map((line) => replaceHighlights(line, (inner) => `<mark>${inner}</mark>`))
          .join("\n"),
      ),
    )
  );
}

const FRONTMATTER = /^(?:[ \t]*\n)*(---|\+\+\+)[ \t]*\n([\s\S]*?)\n\1[ \t]*(?:\n|$)/;

/** [leading front matter block as written, rest of the text]. */
export function splitLeadingFrontmatter(text: string): [string, string] {
  const m = FRONTMATTER.exec(text);
  return m ? [m[0], text.slice(m[0].length)] : ["", text];
}

/** Leading front matter to its internal comment form. */
export function frontmatterToComment(text: string): string {
  const m = FRONTMATTER.exec(text);
  if (!m) return text;
  const rest = text.slice(m[0].length);
  const comment = `<!-- @node:yamlFrontmatter:${m[1]}\n${encodeFrontmatterBody(m[2])}\n-->`;
  return rest ? `${comment}\n${rest}` : comment;
}

/** Text as the parser sees it: no byte-order mark, LF line ends. */
export function normaliseSource(markdown: string): string {
  const text = markdown.charCodeAt(0) === 0xfeff ? markdown.slice(1) : markdown;
  return text.includes("\r") ? text.replace(/\r\n?/g, "\n") : text;
}

export interface Preprocessed {
  text: string;
  joiner: string | null;
}

/**
 * The whole read-side preprocessing. `extra` are the plugins' preprocessors
 * (mark extensions first, then node extensions, in registration order).
 */
export function preprocessMarkdown(text: string, extra: ReadonlyArray<(text: string) => string>): Preprocessed {
  // Front matter is the user's YAML: none of the Markdown leniencies apply to it.
  const [head, body] = splitLeadingFrontmatter(text);
  const joiner = pickJoiner(text);
  // Nor to the HTML of the file: it is read, and written back, as it stands.
  let out = outsideHtmlBlocks(body, (markdown) =>
    outsideFences(removeEmptyFences(markdown), (outer) => {
      let step = normaliseListMarkers(limitInlineNesting(limitContainerDepth(outer)));
      if (joiner) step = insertJoiners(step, joiner);
      return step.replace(/\n{3,}/g, "\n\n");
    }),
  );
  out = head + out;
  for (const f of extra) out = f(out);
  return { text: out, joiner };
}
