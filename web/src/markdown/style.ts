// Writing-style detection: the author's habits read from a Markdown text
// (bullet and rule characters, emphasis character, heading style, breaks,
// list numbering …). A pure function of the text, so the parse worker reads
// it beside the tree.
import type { MarkdownStyle } from "./types";
import { classifyFenceLines, readMarker } from "./fences";
import { codeSpans, normaliseSource, splitLeadingFrontmatter } from "./preprocess";

type Counts<K extends string> = Record<K, number>;

/** The candidate with the largest count when it reaches the minimum and no other ties it. */
function winner<K extends string>(counts: Counts<K>, minimum = 1): K | null {
  let best: K | null = null;
  let tie = false;
  for (const key of Object.keys(counts) as K[]) {
    if (best === null || counts[key] > counts[best]) {
      best = key;
      tie = false;
    } else if (counts[key] === counts[best]) tie = true;
  }
  return best !== null && !tie && counts[best] >= minimum ? best : null;
}

const LINK_DEFINITION = /^ {0,3}\[[^\]\n]+\]:[ \t]*\S/;
const ORDERED = /^ {0,3}(\d{1,9})([.)])[ \t]+/;
const ATX = /^ {0,3}(#{1,6})[ \t]+([\s\S]*?)[ \t]*$/;
const THEMATIC = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$/;
const BULLET = /^ {0,3}([-*+])[ \t]+/;
const SETEXT_EQUALS = /^ {0,3}=+[ \t]*$/;
const SETEXT_DASHES = /^ {0,3}-+[ \t]*$/;
const HTML_BREAK = /<br\s*\/?>/i;
// Spans not inside a word: nothing word-like right before the opening or
// right after the closing delimiter.
const STRONG = {
  "*": /(?<![\w*])\*\*(?=[^\s*])(?:.*?[^\s*])?\*\*(?![\w*])/g,
  _: /(?<![\w_])__(?=[^\s_])(?:.*?[^\s_])?__(?![\w_])/g,
};
const EMPHASIS = {
  "*": /(?<![\w*])\*(?=[^\s*])(?:[^*]*?[^\s*])?\*(?![\w*])/g,
  _: /(?<![\w_])_(?=[^\s_])(?:[^_]*?[^\s_])?_(?![\w_])/g,
};

/** The line with its inline code spans blanked out. */
function withoutCode(line: string): string {
  let out = line;
  for (const [from, to] of codeSpans(line)) out = out.slice(0, from) + " ".repeat(to - from) + out.slice(to);
  return out;
}

const count = (text: string, pattern: RegExp) => (text.match(pattern) ?? []).length;

/** The writing style of a Markdown text; an empty record when nothing is decided. */
export function detectMarkdownStyle(markdown: string): MarkdownStyle {
  const source = normaliseSource(markdown);
  if (source.trim() === "") return {};
  const [, body] = splitLeadingFrontmatter(source);
  const lines = body.split("\n");
  const kinds = classifyFenceLines(lines);

  const bullets: Counts<"-" | "*" | "+"> = { "-": 0, "*": 0, "+": 0 };
  const rules: Counts<"-" | "*" | "_"> = { "-": 0, "*": 0, _: 0 };
  const emphasis: Counts<"*" | "_"> = { "*": 0, _: 0 };
  const strong: Counts<"*" | "_"> = { "*": 0, _: 0 };
  const breaks: Counts<"backslash" | "spaces" | "html"> = { backslash: 0, spaces: 0, html: 0 };
  const headings: Counts<"setext" | "atx"> = { setext: 0, atx: 0 };
  const delimiters: Counts<"." | ")"> = { ".": 0, ")": 0 };
  const numbers: string[] = [];
  let definitions = 0;
  let closedAtx = 0;
  let firstFence: string | null = null;

  lines.forEach((line, i) => {
    const kind = kinds[i];
    if (kind === "open" && firstFence === null) {
      const marker = readMarker(line);
      if (marker && marker.char !== "$") firstFence = marker.char;
    }
    if (kind !== "outside") return;
    const previous = i > 0 && kinds[i - 1] === "outside" ? lines[i - 1]! : "";

    if (LINK_DEFINITION.test(line)) definitions++;
    const ordered = ORDERED.exec(line);
    if (ordered) {
      numbers.push(String(Number(ordered[1])));
      delimiters[ordered[2] as "." | ")"]++;
    }
    // Each pattern is tried only on a line holding the characters it needs
    // (most lines hold none of them: the patterns are what the time goes to).
    const code = line.includes("`") ? withoutCode(line) : line;
    if (code.includes("<") && HTML_BREAK.test(code)) breaks.html++;
    else if (line.includes("\\") && /[^\\]\\[ \t]*$/.test(line)) breaks.backslash++;
    else if (line.endsWith("  ") && /\S {2,}$/.test(line)) breaks.spaces++;
    if (SETEXT_EQUALS.test(line) && previous.trim() !== "") headings.setext++;
    const atx = ATX.exec(line);
    if (atx) {
      headings.atx++;
      if (/[ \t]#+$/.test(line.replace(/[ \t]+$/, ""))) closedAtx++;
    }
    if (SETEXT_DASHES.test(line) && previous.trim() !== "" && !BULLET.test(previous) && !THEMATIC.test(previous)) {
      headings.setext++;
      return;
    }
    for (const c of ["*", "_"] as const) {
      if (!code.includes(c)) continue;
      strong[c] += count(code, STRONG[c]);
      emphasis[c] += count(code.replace(STRONG[c], " "), EMPHASIS[c]);
    }
    const rule = THEMATIC.exec(line);
    if (rule) {
      rules[rule[1] as "-" | "*" | "_"]++;
      return;
    }
    const bullet = BULLET.exec(line);
    if (bullet) bullets[bullet[1] as "-" | "*" | "+"]++;
  });

  const style: MarkdownStyle = {};
  const bullet = winner(bullets, 2);
  if (bullet) style.bullet = bullet;
  const rule = winner(rules, 1);
  if (rule) style.thematicBreak = rule;
  if (definitions > 0) style.linkStyle = "reference";
  if (firstFence === "~") style.fence = "~";
  if (winner(emphasis) === "_") style.emphasis = "_";
  if (winner(strong) === "_") style.strong = "_";
  if (numbers.length >= 2 && numbers.every((n) => n === numbers[0])) style.incrementListMarker = false;
  const hardBreak = winner(breaks);
  if (hardBreak === "spaces" || hardBreak === "html") style.hardBreak = hardBreak;
  if (winner(headings) === "setext") style.headingStyle = "setext";
  if (headings.atx > 0 && closedAtx > headings.atx / 2) style.atxClosing = true;
  if (winner(delimiters) === ")") style.orderedDelimiter = ")";
  return style;
}
