// The status bar's counts of the shown document: words, CJK characters and
// characters. Words and CJK characters are counted over the block texts
// joined by line breaks, so a word ending one paragraph and a word starting
// the next stay two words; characters are counted over the texts joined
// without anything between them.
import type { Node } from "prosemirror-model";

export interface TextCounts {
  wordCount: number;
  chineseCharCount: number;
  charCount: number;
}

export const NO_COUNTS: Readonly<TextCounts> = Object.freeze({ wordCount: 0, chineseCharCount: 0, charCount: 0 });

/** U+4E00–U+9FFF, U+3400–U+4DBF and U+F900–U+FAFF, one UTF-16 code unit each. */
const CJK = /[\u4e00-\u9fff\u3400-\u4dbf\uf900-\ufaff]/g;
const ASCII_WORD = /[A-Za-z0-9]/;

/**
 * The counts of one text: CJK characters one by one, plus the pieces between
 * white space (CJK characters count as space) that hold an ASCII letter or
 * digit; the characters are the trimmed text's UTF-16 code units.
 */
export function countWords(text: string): TextCounts {
  const trimmed = text.trim();
  if (trimmed === "") return { ...NO_COUNTS };
  const chineseCharCount = trimmed.match(CJK)?.length ?? 0;
  let pieces = 0;
  for (const piece of trimmed.replace(CJK, " ").split(/\s+/)) if (piece !== "" && ASCII_WORD.test(piece)) pieces++;
  return { wordCount: chineseCharCount + pieces, chineseCharCount, charCount: trimmed.length };
}

/** What one top-level block adds to its document's counts. */
interface BlockCounts {
  wordCount: number;
  chineseCharCount: number;
  /** Its plain text's length, and the blanks that begin and end it (the whole length when it is blank). */
  length: number;
  leading: number;
  trailing: number;
}

// Blocks are immutable, so a block's counts hold as long as the block is in use;
// after an edit only the blocks it replaced are counted again.
const blockCounts = new WeakMap<Node, BlockCounts>();

function countBlock(block: Node): BlockCounts {
  const known = blockCounts.get(block);
  if (known) return known;
  const { wordCount, chineseCharCount } = countWords(block.textBetween(0, block.content.size, "\n", "\n"));
  const text = block.textContent;
  const counts = {
    wordCount,
    chineseCharCount,
    length: text.length,
    leading: text.length - text.trimStart().length,
    trailing: text.length - text.trimEnd().length,
  };
  blockCounts.set(block, counts);
  return counts;
}

/**
 * The counts of a document: words over its blocks joined by line breaks,
 * characters over its plain text. The joins are blanks, so the words are
 * the sum over its top-level blocks, each counted once and kept.
 */
export function countDocument(doc: Node): TextCounts {
  return countDocumentUntil(doc, Infinity)!;
}

/** A document counted to its end: each block's counts, and their sums. */
interface Tally {
  doc: Node;
  blocks: BlockCounts[];
  wordCount: number;
  chineseCharCount: number;
  length: number;
}

/** A count under way: the blocks between the ones kept from `base` at either end, counted so far. */
interface Counting {
  doc: Node;
  base: Tally | null;
  head: number;
  tail: number;
  fresh: BlockCounts[];
}

// The document counted last, and the count under way. A new document is
// counted from the last one: the blocks it shares with it at its start and
// at its end (the same nodes) keep their place in the sums, and only the
// blocks between are counted and added, so typing in a long document, or a
// long document shown a run of blocks at a time, costs the blocks changed,
// not the document.
let counted: Tally | null = null;
let counting: Counting | null = null;

function startCount(doc: Node): Counting {
  const base = counted;
  if (!base) return { doc, base, head: 0, tail: 0, fresh: [] };
  const old = base.doc;
  const most = Math.min(old.childCount, doc.childCount);
  let head = 0;
  while (head < most && old.child(head) === doc.child(head)) head++;
  let tail = 0;
  while (tail < most - head && old.child(old.childCount - 1 - tail) === doc.child(doc.childCount - 1 - tail)) tail++;
  return { doc, base, head, tail, fresh: [] };
}

function finishCount({ doc, base, head, tail, fresh }: Counting): Tally {
  const kept = base
    ? [...base.blocks.slice(0, head), ...fresh, ...base.blocks.slice(base.blocks.length - tail)]
    : fresh;
  const sums = {
    wordCount: base?.wordCount ?? 0,
    chineseCharCount: base?.chineseCharCount ?? 0,
    length: base?.length ?? 0,
  };
  const add = (b: BlockCounts, sign: number) => {
    sums.wordCount += sign * b.wordCount;
    sums.chineseCharCount += sign * b.chineseCharCount;
    sums.length += sign * b.length;
  };
  if (base) for (let i = head; i < base.blocks.length - tail; i++) add(base.blocks[i], -1);
  for (const b of fresh) add(b, 1);
  return { doc, blocks: kept, ...sums };
}

function countsOf({ blocks, wordCount, chineseCharCount, length }: Tally): TextCounts {
  // The blanks trimmed off both ends of the plain text, through blank blocks.
  let trimmed = 0;
  let i = 0;
  for (; i < blocks.length && blocks[i].leading === blocks[i].length; i++) trimmed += blocks[i].length;
  if (i === blocks.length) return { wordCount, chineseCharCount, charCount: 0 };
  trimmed += blocks[i].leading;
  let j = blocks.length - 1;
  for (; blocks[j].trailing === blocks[j].length; j--) trimmed += blocks[j].length;
  trimmed += blocks[j].trailing;
  return { wordCount, chineseCharCount, charCount: length - trimmed };
}

/**
 * The counts of a document, or null when the clock (`performance.now()`)
 * passed `deadline` first. What was counted so far is kept, so a later call
 * for the same document goes on from where this one stopped: a long
 * document is counted over several short tasks.
 */
export function countDocumentUntil(doc: Node, deadline: number): TextCounts | null {
  if (counted?.doc === doc) return countsOf(counted);
  const work = counting?.doc === doc ? counting : (counting = startCount(doc));
  const end = doc.childCount - work.tail;
  // The clock is read after every 32 blocks not counted before, so each call counts some.
  let fresh = 0;
  for (let index = work.head + work.fresh.length; index < end; index++) {
    const child = doc.child(index);
    if (!blockCounts.has(child) && ++fresh % 32 === 0 && performance.now() > deadline) return null;
    work.fresh.push(countBlock(child));
  }
  counted = finishCount(work);
  counting = null;
  return countsOf(counted);
}

export function sameCounts(a: TextCounts, b: TextCounts): boolean {
  return a.wordCount === b.wordCount && a.chineseCharCount === b.chineseCharCount && a.charCount === b.charCount;
}
