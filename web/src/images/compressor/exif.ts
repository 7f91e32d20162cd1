// Carrying a JPEG's Exif segments over to its re-encoded copy.
import { orientationSlot } from "./probe";

export type ExifOutcome = { ok: true; bytes: Uint8Array } | { ok: false; message: string };

/** The segment with its orientation value set (unchanged when it names none). */
export function withOrientation(segment: Uint8Array, orientation: number): Uint8Array {
  const copy = segment.slice();
  const slot = orientationSlot(copy);
  if (slot) {
    copy[slot.at] = slot.little ? orientation & 0xff : orientation >> 8;
    copy[slot.at + 1] = slot.little ? orientation >> 8 : orientation & 0xff;
  }
  return copy;
}

/** Inserts the segments right after the start of image (after a leading APP0 segment when there is one). */
export function insertExif(jpeg: Uint8Array, segments: Uint8Array[], orientation: number): ExifOutcome {
  if (segments.length === 0) return { ok: false, message: "源图片没有可保留的 EXIF 段" };
  if (jpeg[0] !== 0xff || jpeg[1] !== 0xd8) return { ok: false, message: "输出不是有效 JPEG，EXIF 未写回" };
  let at = 2;
  if (jpeg[2] === 0xff && jpeg[3] === 0xe0 && jpeg.length >= 6) at = 4 + ((jpeg[4]! << 8) | jpeg[5]!);
  if (at > jpeg.length) return { ok: false, message: "输出不是有效 JPEG，EXIF 未写回" };
  const carried = segments.map((s) => withOrientation(s, orientation));
  const out = new Uint8Array(jpeg.length + carried.reduce((n, s) => n + s.length, 0));
  out.set(jpeg.subarray(0, at), 0);
  let o = at;
  for (const s of carried) {
    out.set(s, o);
    o += s.length;
  }
  out.set(jpeg.subarray(at), o);
  return { ok: true, bytes: out };
}
