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

/**
 * The counts of a document, or null when the clock (`performance.now()`)
 * passed `deadline` first. The blocks counted so far are kept, so a later
 * call goes on from where this one stopped: a long document is counted over
 * several short tasks.
 */
export function countDocumentUntil(doc: Node, deadline: number): TextCounts | null {
  const blocks: BlockCounts[] = [];
  let late = false;
  // The clock is read after every 32 blocks not counted before, so each call counts some.
  let fresh = 0;
  doc.forEach((child) => {
    if (late) return;
    if (!blockCounts.has(child) && ++fresh % 32 === 0 && performance.now() > deadline) late = true;
    else blocks.push(countBlock(child));
  });
  if (late) return null;
  let wordCount = 0;
  let chineseCharCount = 0;
  let length = 0;
  for (const b of blocks) {
    wordCount += b.wordCount;
    chineseCharCount += b.chineseCharCount;
    length += b.length;
  }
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

export function sameCounts(a: TextCounts, b: TextCounts): boolean {
  return a.wordCount === b.wordCount && a.chineseCharCount === b.chineseCharCount && a.charCount === b.charCount;
}
