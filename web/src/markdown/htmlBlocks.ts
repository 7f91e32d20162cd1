// HTML blocks of the Markdown text, found line by line as CommonMark finds
// them. The read-side rewrites (list-marker leniency, bold joiners, blank-line
// squeezing, "==mark==") work only outside them, so that the HTML of a file
// reaches the document, and from there the file again, exactly as written.

import { QUOTE_PREFIX, closesFence, readMarker, restoreRegions, type Marker } from "./fences";

const BLOCK_TAGS =
  "address|article|aside|base|basefont|blockquote|body|caption|center|col|colgroup|dd|details|dialog|dir|div|dl|dt|" +
  "fieldset|figcaption|figure|footer|form|frame|frameset|h1|h2|h3|h4|h5|h6|head|header|hr|html|iframe|legend|li|link|" +
  "main|menu|menuitem|nav|noframes|ol|optgroup|option|p|param|search|section|summary|table|tbody|td|tfoot|th|thead|" +
  "title|tr|track|ul";
const ATTRIBUTE = `\\s+[A-Za-z_:][\\w.:-]*(?:\\s*=\\s*(?:[^\\s"'=<>\`]+|'[^']*'|"[^"]*"))?`;

/** Start patterns with the end each one waits for (null: the next blank line), in CommonMark's order. */
const STARTS: Array<{ start: RegExp; end: RegExp | null; skip: number; interrupts: boolean }> = [
  {
    start: /^<(?:script|pre|style|textarea)(?=[\s>]|$)/i,
    end: /<\/(?:script|pre|style|textarea)>/i,
    skip: 1,
    interrupts: true,
  },
  { start: /^<!--/, end: /-->/, skip: 4, interrupts: true },
  { start: /^<\?/, end: /\?>/, skip: 2, interrupts: true },
  { start: /^<![A-Za-z]/, end: />/, skip: 2, interrupts: true },
  { start: /^<!\[CDATA\[/, end: /\]\]>/, skip: 9, interrupts: true },
  { start: new RegExp(`^</?(?:${BLOCK_TAGS})(?=[\\s>]|/>|$)`, "i"), end: null, skip: 0, interrupts: true },
  {
    start: new RegExp(`^(?:<[A-Za-z][A-Za-z0-9-]*(?:${ATTRIBUTE})*\\s*/?>|</[A-Za-z][A-Za-z0-9-]*\\s*>)\\s*$`),
    end: null,
    skip: 0,
    interrupts: false,
  },
];

/**
 * For each line, whether it belongs to an HTML block. Lines are taken after
 * their blockquote prefix and indentation (HTML in list items and quotes
 * counts); fenced regions hold no HTML blocks.
 */
export function htmlBlockLines(lines: readonly string[]): boolean[] {
  const inside = new Array<boolean>(lines.length).fill(false);
  let fence: Marker | null = null;
  let open: (typeof STARTS)[number] | null = null;
  // Whether a paragraph may be running (a lone tag cannot interrupt one).
  let paragraph = false;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const body = line.slice(QUOTE_PREFIX.exec(line)![0].length);
    const blank = body.trim() === "";
    if (open) {
      if (open.end === null && blank) {
        open = null;
        paragraph = false;
        continue;
      }
      inside[i] = true;
      if (open.end?.test(line)) {
        open = null;
        paragraph = false;
      }
      continue;
    }
    if (fence) {
      if (closesFence(fence, readMarker(line))) fence = null;
      continue;
    }
    const marker = readMarker(line);
    if (marker) {
      fence = marker;
      paragraph = false;
      continue;
    }
    const start = body.startsWith("<")
      ? STARTS.find((s) => s.start.test(body) && (s.interrupts || !paragraph))
      : undefined;
    if (start) {
      inside[i] = true;
      if (!start.end || !start.end.test(body.slice(start.skip))) open = start;
      paragraph = false;
      continue;
    }
    paragraph = !blank;
  }
  return inside;
}

const PLACEHOLDER = /^\uE000HTML(\d+)\uE000$/;

/** Whether a line stands for an HTML block that `outsideHtmlBlocks` set aside. */
export function isHtmlPlaceholder(line: string): boolean {
  return PLACEHOLDER.test(line);
}

/**
 * Runs `step` on the text with every HTML block replaced by a placeholder
 * line, then puts the blocks back (LF-normalised text).
 */
export function outsideHtmlBlocks(text: string, step: (text: string) => string): string {
  if (!text.includes("<")) return step(text);
  const lines = text.split("\n");
  const inside = htmlBlockLines(lines);
  if (!inside.includes(true)) return step(text);
  const regions: string[] = [];
  const outer: string[] = [];
  for (let i = 0; i < lines.length; i++) {
    if (!inside[i]) {
      outer.push(lines[i]);
      continue;
    }
    let j = i;
    while (j + 1 < lines.length && inside[j + 1]) j++;
    outer.push(`\uE000HTML${regions.length}\uE000`);
    regions.push(lines.slice(i, j + 1).join("\n"));
    i = j;
  }
  return restoreRegions(step(outer.join("\n")), PLACEHOLDER, regions);
}
