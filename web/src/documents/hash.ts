// The baseline hash: 32-bit FNV-1a over the UTF-16 code units of a text, as
// 8 lower-case hex digits. Code units rather than UTF-8 bytes, so that the
// page and the mirror file agree without encoding the text.

const OFFSET_BASIS = 0x811c9dc5;
const PRIME = 0x01000193;

export function fnv1aHex(text: string): string {
  let h = OFFSET_BASIS;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, PRIME) >>> 0;
  }
  return h.toString(16).padStart(8, "0");
}
