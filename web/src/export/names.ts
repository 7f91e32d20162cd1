// File names of exports. A single export suggests a name from the title for
// the save dialog; a batch export makes the names itself, so they must be
// valid, fit the file system's 255-byte limit even with a " (n)" added, and
// never name a file that is already there.

const FORBIDDEN = /[\\/:*?"<>|]/g;
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f]/g;
const SUGGESTED_LENGTH = 60;
/** The longest file name, in UTF-8 bytes, that Linux file systems take. */
export const NAME_BYTES = 255;
export const MARKDOWN_EXTENSION = ".md";

/** The name the save dialog of a single export suggests: forbidden and control characters to "_", at most 60 characters. */
export function exportFileName(title: string, extension: string): string {
  const cleaned = title.replace(FORBIDDEN, "_").replace(CONTROL, "_").trim() || "document";
  return Array.from(cleaned).slice(0, SUGGESTED_LENGTH).join("") + extension;
}

const encoder = new TextEncoder();
const byteLength = (text: string) => encoder.encode(text).length;

/** The longest start of the text (whole characters) that fits in `bytes` UTF-8 bytes. */
export function cutToBytes(text: string, bytes: number): string {
  let out = "";
  let used = 0;
  for (const ch of text) {
    const size = byteLength(ch);
    if (used + size > bytes) break;
    out += ch;
    used += size;
  }
  return out;
}

/** The base of a batch file name: forbidden characters to "-", blanks collapsed, the fallback when nothing is left. */
export function batchBaseName(displayName: string, untitled: string): string {
  return displayName.replace(FORBIDDEN, "-").replace(CONTROL, "-").replace(/\s+/g, " ").trim() || untitled;
}

/** The n-th candidate name (n from 1; " (n)" from 2 on), cut so that it fits the byte limit with its suffix. */
export function batchFileName(base: string, n: number): string {
  const suffix = (n > 1 ? ` (${n})` : "") + MARKDOWN_EXTENSION;
  const cut = cutToBytes(base, NAME_BYTES - byteLength(suffix)).trimEnd();
  return cut + suffix;
}
