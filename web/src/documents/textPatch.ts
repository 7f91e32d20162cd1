// The change from one text to the next as the part that differs: what a
// save sends when the file still holds the text this page wrote before.

export interface TextPatch {
  /** UTF-16 code units kept at the start and at the end of the old text. */
  keepStart: number;
  keepEnd: number;
  /** What comes between them. */
  data: string;
  /** The new text's length, for the receiver to check its result. */
  length: number;
}

const CHUNK = 4096;

const isHigh = (code: number) => code >= 0xd800 && code <= 0xdbff;
const isLow = (code: number) => code >= 0xdc00 && code <= 0xdfff;

function commonPrefix(a: string, b: string): number {
  const most = Math.min(a.length, b.length);
  let i = 0;
  // Whole chunks first: a slice comparison runs far faster than a loop of characters.
  while (i + CHUNK <= most && a.slice(i, i + CHUNK) === b.slice(i, i + CHUNK)) i += CHUNK;
  while (i < most && a.charCodeAt(i) === b.charCodeAt(i)) i++;
  return i;
}

function commonSuffix(a: string, b: string, most: number): number {
  let n = 0;
  while (
    n + CHUNK <= most &&
    a.slice(a.length - n - CHUNK, a.length - n) === b.slice(b.length - n - CHUNK, b.length - n)
  )
    n += CHUNK;
  while (n < most && a.charCodeAt(a.length - 1 - n) === b.charCodeAt(b.length - 1 - n)) n++;
  return n;
}

/**
 * The patch that turns `before` into `after`, never splitting a surrogate
 * pair; null when the two share too little for a patch to be worth it.
 */
export function textPatch(before: string, after: string): TextPatch | null {
  let keepStart = commonPrefix(before, after);
  if (keepStart > 0 && isHigh(before.charCodeAt(keepStart - 1))) keepStart--;
  let keepEnd = commonSuffix(before, after, Math.min(before.length, after.length) - keepStart);
  if (keepEnd > 0 && isLow(before.charCodeAt(before.length - keepEnd))) keepEnd--;
  const data = after.slice(keepStart, after.length - keepEnd);
  if (data.length * 2 > after.length) return null;
  return { keepStart, keepEnd, data, length: after.length };
}

/** The text a patch makes of `before` (what the receiver does). */
export function applyPatch(before: string, patch: TextPatch): string | null {
  if (patch.keepStart + patch.keepEnd > before.length) return null;
  const out = before.slice(0, patch.keepStart) + patch.data + before.slice(before.length - patch.keepEnd);
  return out.length === patch.length ? out : null;
}
