// Finding a query in a document: every text node is searched on its own, so
// a match never spans two text nodes and never crosses a change of
// formatting. Case-insensitive matching lower-cases character by character.
import type { Node } from "prosemirror-model";

export interface FindOptions {
  caseSensitive: boolean;
  wholeWord: boolean;
}

export interface Match {
  from: number;
  to: number;
}

const WORD = /[\p{L}\p{N}_]/u;

const lowerEach = (text: string) => Array.from(text, (c) => c.toLowerCase());

/** The query's matches in one text (character-wise comparison; whole word: no letter, digit or "_" beside it). */
export function matchesInText(
  text: string,
  query: string,
  options: FindOptions,
): Array<{ at: number; length: number }> {
  if (!query) return [];
  const out: Array<{ at: number; length: number }> = [];
  const wordAt = (i: number) => i >= 0 && i < text.length && WORD.test(text[i]);
  const accepted = (at: number, length: number) => !options.wholeWord || (!wordAt(at - 1) && !wordAt(at + length));
  // Matches do not overlap: after one is taken the search goes on behind it.
  const scan = (hay: string, needle: string) => {
    for (let i = hay.indexOf(needle); i >= 0;) {
      if (accepted(i, needle.length)) {
        out.push({ at: i, length: needle.length });
        i = hay.indexOf(needle, i + needle.length);
      } else i = hay.indexOf(needle, i + 1);
    }
    return out;
  };
  if (options.caseSensitive) return scan(text, query);
  const lowered = text.toLowerCase();
  const q = query.toLowerCase();
  // Lower-casing kept every length: whole-string search is the same as character-wise.
  if (lowered.length === text.length && q.length === query.length) return scan(lowered, q);
  const qs = lowerEach(query);
  const ts = [...text];
  const unitsBefore: number[] = [];
  let units = 0;
  for (const c of ts) {
    unitsBefore.push(units);
    units += c.length;
  }
  const tl = ts.map((c) => c.toLowerCase());
  for (let i = 0; i + qs.length <= ts.length;) {
    let k = 0;
    while (k < qs.length && tl[i + k] === qs[k]) k++;
    const at = unitsBefore[i];
    const length = k === qs.length ? unitsBefore[i + k - 1] + ts[i + k - 1].length - at : 0;
    if (length > 0 && accepted(at, length)) {
      out.push({ at, length });
      i += k;
    } else i++;
  }
  return out;
}

/** Every match in the document, in document order, and the amount of text searched. */
export function findMatches(doc: Node, query: string, options: FindOptions): { matches: Match[]; textLength: number } {
  const matches: Match[] = [];
  let textLength = 0;
  doc.descendants((node, pos) => {
    if (!node.isText) return true;
    const text = node.text!;
    textLength += text.length;
    if (query)
      for (const m of matchesInText(text, query, options))
        matches.push({ from: pos + m.at, to: pos + m.at + m.length });
    return false;
  });
  return { matches, textLength };
}
