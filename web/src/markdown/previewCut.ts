// Where a long text may be cut so that the blocks of its first part read as
// the first blocks of the whole text: the parse worker sends the tree of that
// part ahead of the whole one, for the page to show while the rest is parsed.

import { classifyFenceLines } from "./fences";
import { htmlBlockLines } from "./htmlBlocks";

/**
 * The line after the cut begins a block that continues nothing before it: no
 * indentation, quote, list item, HTML, table row, setext underline, fence or
 * formula.
 */
const FRESH_START = /^[^\s>*+\-<|=~`$[:]/;
const ORDERED_ITEM = /^\d{1,9}[.)](?:\s|$)/;

/**
 * Whether the text may hold a reference or footnote definition anywhere (one
 * may give meaning to text before a cut). A definition may stand inside a
 * quote or a list item and have its label over several lines, but its label
 * always ends in "]:".
 */
export function hasDefinitions(text: string): boolean {
  return text.includes("]:");
}

/**
 * The offset of the first line after a blank line, from `from` on and
 * before `until`, that starts a block reading the same whichever text
 * follows; null when there is none or the text has definitions.
 */
export function previewCut(text: string, from: number, until: number): number | null {
  if (text.length <= until || hasDefinitions(text)) return null;
  const lines = text.slice(0, until).split("\n");
  // The last line may be cut short: it is only ever read as the line after a blank one.
  const fences = classifyFenceLines(lines);
  const html = htmlBlockLines(lines);
  let offset = 0;
  for (let i = 0; i < lines.length - 1; i++) {
    const next = offset + lines[i].length + 1;
    if (
      next >= from &&
      lines[i].trim() === "" &&
      fences[i] === "outside" &&
      !html[i] &&
      FRESH_START.test(lines[i + 1]) &&
      !ORDERED_ITEM.test(lines[i + 1])
    )
      return next;
    offset = next;
  }
  return null;
}

/**
 * Where a text may be cut into `parts` parts, the first `lead` times as long
 * as each of the others, whose blocks each read as the same blocks of the
 * whole text (each cut as `previewCut` finds one, within `slack` characters
 * after the part's share); fewer where no cut falls in that stretch, none in
 * a text that may hold a definition anywhere.
 */
export function partCuts(text: string, parts: number, slack: number, lead = 1): number[] {
  const cuts: number[] = [];
  const share = text.length / (lead + parts - 1);
  for (let k = 1; k < parts; k++) {
    const from = Math.max(Math.floor(share * (lead + k - 1)), (cuts.at(-1) ?? 0) + 1);
    const until = Math.min(from + slack, text.length - 1);
    const at = from < until ? previewCut(text, from, until) : null;
    if (at !== null) cuts.push(at);
  }
  return cuts;
}
