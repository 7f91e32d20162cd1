// Names of images stored beside a document: "<hash>.<ext>" under the folder
// "assets", so the same picture pasted twice is one file.
import { fileKindOf } from "../documents/fileKinds";
import { extensionOf } from "../ui/paths";

export const ASSETS_FOLDER = "assets";
const HASH_DIGITS = 24;

/** 32-bit FNV-1a over the bytes, as 8 lower-case hexadecimal digits. */
export function fnv1aBytes(bytes: Uint8Array): string {
  let h = 0x811c9dc5;
  for (let i = 0; i < bytes.length; i++) {
    h ^= bytes[i]!;
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h.toString(16).padStart(8, "0");
}

/** The first 24 hexadecimal digits of the bytes' SHA-256; FNV-1a where the digest is unavailable. */
export async function contentHash(
  bytes: Uint8Array,
  subtle: SubtleCrypto | null | undefined = globalThis.crypto?.subtle,
): Promise<string> {
  if (subtle) {
    try {
      const digest = new Uint8Array(await subtle.digest("SHA-256", bytes as BufferSource));
      return Array.from(digest, (b) => b.toString(16).padStart(2, "0"))
        .join("")
        .slice(0, HASH_DIGITS);
    } catch {
      // Falls through to the plain hash.
    }
  }
  return fnv1aBytes(bytes);
}

/**
 * The extension an asset is written with: the file name's own when it is an
 * image extension, else the MIME subtype without a "+" suffix, else "png".
 * A name's other extensions are not taken over, so a pasted file can never
 * land in the folder as a script or a page.
 */
export function assetExtension(fileName: string, mime: string): string {
  const own = extensionOf(fileName);
  if (own && fileKindOf(fileName) === "image") return own;
  const subtype = /^image\/([^;]+)/i.exec(mime.trim())?.[1]?.toLowerCase().replace(/\+.*$/, "") ?? "";
  return /^[a-z0-9.-]{1,32}$/.test(subtype) ? subtype : "png";
}

export async function assetFileName(bytes: Uint8Array, fileName: string, mime: string): Promise<string> {
  return `${await contentHash(bytes)}.${assetExtension(fileName, mime)}`;
}

/** The name of a kept record when it has none: its id and the extension of its type. */
export function recordFileName(id: string, type: string): string {
  const subtype = /^image\/([a-z0-9.+-]+)/i.exec(type)?.[1]?.toLowerCase();
  if (subtype === "jpeg") return `${id}.jpg`;
  return `${id}.${subtype ?? "png"}`;
}
