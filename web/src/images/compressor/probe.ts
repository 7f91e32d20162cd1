// What the first bytes of an image say before it is decoded: its type, whether
// it is animated, and for a JPEG its Exif segments and their orientation.

export const PROBE_BYTES = 524_288;

const ascii = (b: Uint8Array, at: number, text: string) => {
  if (at + text.length > b.length) return false;
  for (let i = 0; i < text.length; i++) if (b[at + i] !== text.charCodeAt(i)) return false;
  return true;
};

/** The type of an image whose blob carries none, from its first 12 bytes. */
export function sniffType(head: Uint8Array): string | null {
  if (head[0] === 0x89 && head[1] === 0x50 && head[2] === 0x4e && head[3] === 0x47) return "image/png";
  if (head[0] === 0xff && head[1] === 0xd8 && head[2] === 0xff) return "image/jpeg";
  if (ascii(head, 0, "GIF8")) return "image/gif";
  if (ascii(head, 0, "RIFF") && ascii(head, 8, "WEBP")) return "image/webp";
  if (ascii(head, 0, "BM")) return "image/bmp";
  return null;
}

function gifFrames(b: Uint8Array): number {
  if (!ascii(b, 0, "GIF8") || b.length < 13) return 0;
  let at = 13;
  if (b[10]! & 0x80) at += 3 * (1 << ((b[10]! & 0x07) + 1));
  const skipSubBlocks = () => {
    while (at < b.length && b[at] !== 0) at += b[at]! + 1;
    at++;
  };
  let frames = 0;
  while (at < b.length) {
    const block = b[at];
    if (block === 0x21) {
      at += 2;
      skipSubBlocks();
    } else if (block === 0x2c) {
      frames++;
      if (frames > 1) return frames;
      const flags = b[at + 9] ?? 0;
      at += 10;
      if (flags & 0x80) at += 3 * (1 << ((flags & 0x07) + 1));
      at++; // LZW minimum code size
      skipSubBlocks();
    } else break;
  }
  return frames;
}

function pngAnimated(b: Uint8Array): boolean {
  let at = 8;
  while (at + 8 <= b.length) {
    const length = ((b[at]! << 24) | (b[at + 1]! << 16) | (b[at + 2]! << 8) | b[at + 3]!) >>> 0;
    if (ascii(b, at + 4, "acTL")) return true;
    if (ascii(b, at + 4, "IEND")) return false;
    at += 12 + length;
  }
  return false;
}

function webpAnimated(b: Uint8Array): boolean {
  let at = 12;
  while (at + 8 <= b.length) {
    const size = (b[at + 4]! | (b[at + 5]! << 8) | (b[at + 6]! << 16) | (b[at + 7]! << 24)) >>> 0;
    if (ascii(b, at, "ANIM")) return true;
    if (ascii(b, at, "VP8X") && ((b[at + 8] ?? 0) & 0x02) !== 0) return true;
    at += 8 + size + (size & 1);
  }
  return false;
}

/** An animated GIF (two or more frames), APNG (acTL before IEND) or animated WebP. */
export function isAnimated(bytes: Uint8Array): boolean {
  if (ascii(bytes, 0, "GIF8")) return gifFrames(bytes) > 1;
  if (bytes[0] === 0x89 && ascii(bytes, 1, "PNG")) return pngAnimated(bytes);
  if (ascii(bytes, 0, "RIFF") && ascii(bytes, 8, "WEBP")) return webpAnimated(bytes);
  return false;
}

/** Every APP1 "Exif" segment of a JPEG (marker and length included), up to the image data. */
export function exifSegments(b: Uint8Array): Uint8Array[] {
  if (b[0] !== 0xff || b[1] !== 0xd8) return [];
  const out: Uint8Array[] = [];
  let at = 2;
  while (at + 4 <= b.length && b[at] === 0xff) {
    const marker = b[at + 1]!;
    if (marker === 0xda || marker === 0xd9) break;
    if (marker === 0xff) {
      at++;
      continue;
    }
    const length = (b[at + 2]! << 8) | b[at + 3]!;
    if (length < 2 || at + 2 + length > b.length) break;
    if (marker === 0xe1 && ascii(b, at + 4, "Exif\0\0")) out.push(b.slice(at, at + 2 + length));
    at += 2 + length;
  }
  return out;
}

/** Where the orientation value of an Exif segment sits, and how it is ordered. */
export function orientationSlot(segment: Uint8Array): { at: number; little: boolean } | null {
  const tiff = 10;
  if (segment.length < tiff + 8) return null;
  const little = segment[tiff] === 0x49 && segment[tiff + 1] === 0x49;
  if (!little && !(segment[tiff] === 0x4d && segment[tiff + 1] === 0x4d)) return null;
  const u16 = (at: number) =>
    little ? segment[at]! | (segment[at + 1]! << 8) : (segment[at]! << 8) | segment[at + 1]!;
  const u32 = (at: number) => (little ? u16(at) + u16(at + 2) * 65536 : u16(at) * 65536 + u16(at + 2));
  const ifd = tiff + u32(tiff + 4);
  if (ifd + 2 > segment.length) return null;
  const count = u16(ifd);
  for (let i = 0; i < count; i++) {
    const entry = ifd + 2 + i * 12;
    if (entry + 12 > segment.length) return null;
    if (u16(entry) === 0x0112) return { at: entry + 8, little };
  }
  return null;
}

/** The orientation of an Exif segment (1 when it names none). */
export function orientationOf(segment: Uint8Array): number {
  const slot = orientationSlot(segment);
  if (!slot) return 1;
  const value = slot.little
    ? segment[slot.at]! | (segment[slot.at + 1]! << 8)
    : (segment[slot.at]! << 8) | segment[slot.at + 1]!;
  return value >= 1 && value <= 8 ? value : 1;
}
