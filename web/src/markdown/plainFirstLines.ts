// The syntax tree of a text's first lines where they are the plainest
// Markdown there is, read without the parser: the start's copy of the frame
// is built from it on the page's thread before the parser's code has loaded.
// Only headings of the first four levels and one-line paragraphs between
// blank lines are read, and only where every character of their text has no
// meaning to the parser or its plugins anywhere in a line; the first line
// that is anything else ends the read. The tree holds the blocks before it:
// the same blocks as the parser's tree starts with, never others.

import type { Heading, Paragraph, Root } from "mdast";

/** A line's text: words of letters and digits of any script and the plain punctuation, single spaces between them. */
const PLAIN = /^[\p{L}\p{N}.,;:?!'"()/-]+(?: [\p{L}\p{N}.,;:?!'"()/-]+)*$/u;
/**
 * What of that text still reads as something else: a colon before anything
 * but a space (a ":name:" shortcode, an address's scheme) and the start of a
 * "www." address (the parser links bare addresses).
 */
const NOT_PLAIN = /:[^ ]|www\./i;
/** A paragraph's opening that starts another block: a list item, a rule, a front matter fence. */
const OTHER_BLOCK = /^(?:-|\d+[.)])/;
const HEADING = /^(#{1,4}) ([^#]*)$/;

const plainText = (s: string) => PLAIN.test(s) && !NOT_PLAIN.test(s);

/**
 * The tree of the plain blocks `text` opens with, read until a block ends
 * `chars` characters or more into it; null where the first line (after
 * blank ones) is not one of them.
 */
export function plainFirstBlocks(text: string, chars = Infinity): Root | null {
  const children: Array<Heading | Paragraph> = [];
  let at = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  // A line's end: "\n", "\r\n" or a lone "\r", as the parser's input is normalised.
  const lineAt = (from: number): { line: string; next: number } => {
    let end = from;
    while (end < text.length && text[end] !== "\n" && text[end] !== "\r") end++;
    const next = text[end] === "\r" && text[end + 1] === "\n" ? end + 2 : end + 1;
    return { line: text.slice(from, end), next };
  };
  while (at < text.length && at < chars) {
    const { line, next } = lineAt(at);
    if (line === "") {
      at = next;
      continue;
    }
    const heading = HEADING.exec(line);
    if (heading) {
      if (!plainText(heading[2]!)) break;
      const depth = heading[1]!.length as Heading["depth"];
      children.push({ type: "heading", depth, children: [{ type: "text", value: heading[2]! }] });
      at = next;
      continue;
    }
    // One line, then a blank line or the text's end: no continuation, underline or break.
    if (OTHER_BLOCK.test(line) || !plainText(line)) break;
    if (next < text.length && lineAt(next).line !== "") break;
    children.push({ type: "paragraph", children: [{ type: "text", value: line }] });
    at = next;
  }
  return children.length === 0 ? null : { type: "root", children };
}
