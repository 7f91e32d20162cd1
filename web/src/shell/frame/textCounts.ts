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

/** The counts of a document: words over its blocks joined by line breaks, characters over its plain text. */
export function countDocument(doc: Node): TextCounts {
  const { wordCount, chineseCharCount } = countWords(doc.textBetween(0, doc.content.size, "\n", "\n"));
  return { wordCount, chineseCharCount, charCount: doc.textContent.trim().length };
}

export function sameCounts(a: TextCounts, b: TextCounts): boolean {
  return a.wordCount === b.wordCount && a.chineseCharCount === b.chineseCharCount && a.charCount === b.charCount;
}
