// Images on their way to WeChat: their bytes from wherever the document
// refers to them, their type, their content hash, which upload route takes
// them, and the conversion of formats WeChat refuses.
import { LIMITS } from "./article";
import type { WechatMedia } from "./client";

export interface ImageBytes {
  bytes: Uint8Array;
  mime: string;
}

export interface ImageReadDeps {
  fetch(url: string): Promise<Response>;
  /** An image of the document that is neither a data URL nor a web address (a file beside it, a stored image). */
  readStored(ref: string): Promise<Blob | Uint8Array | null>;
}

function baseType(mime: string): string {
  return mime.split(";")[0]!.trim().toLowerCase();
}

/** The image type the bytes start with; "image/png" when none is recognised. */
export function sniffImageType(bytes: Uint8Array): string | null {
  const at = (i: number, ...values: number[]) => values.every((v, k) => bytes[i + k] === v);
  if (at(0, 137, 80, 78, 71)) return "image/png";
  if (at(0, 255, 216, 255)) return "image/jpeg";
  if (at(0, 71, 73, 70, 56)) return "image/gif";
  if (at(0, 82, 73, 70, 70) && at(8, 87, 69, 66, 80)) return "image/webp";
  if (at(0, 66, 77)) return "image/bmp";
  return null;
}

function withType(bytes: Uint8Array, declared: string): ImageBytes | null {
  if (bytes.length === 0) return null;
  const type = baseType(declared);
  const mime = type && type !== "application/octet-stream" ? type : (sniffImageType(bytes) ?? "image/png");
  return { bytes, mime };
}

function decodeDataUrl(url: string): ImageBytes | null {
  const comma = url.indexOf(",");
  if (comma < 0) return null;
  const header = url.slice(5, comma);
  const payload = url.slice(comma + 1);
  const isBase64 = /;base64$/i.test(header);
  const mime = header.replace(/;base64$/i, "").split(";")[0] || "image/png";
  try {
    const bytes = isBase64 ? fromBase64(payload) : new TextEncoder().encode(decodeURIComponent(payload));
    return withType(bytes, mime);
  } catch {
    return null;
  }
}

/** The bytes and type of an image reference, or null when it cannot be read. */
export async function readImageBytes(ref: string, deps: ImageReadDeps): Promise<ImageBytes | null> {
  const src = ref.trim();
  if (!src) return null;
  if (/^data:/i.test(src)) return decodeDataUrl(src);
  try {
    if (/^https?:\/\//i.test(src)) {
      const res = await deps.fetch(src);
      if (!res.ok) return null;
      const blob = await res.blob();
      return withType(new Uint8Array(await blob.arrayBuffer()), blob.type || res.headers.get("content-type") || "");
    }
    const stored = await deps.readStored(src);
    if (!stored) return null;
    if (stored instanceof Uint8Array) return withType(stored, "");
    return withType(new Uint8Array(await stored.arrayBuffer()), stored.type);
  } catch {
    return null;
  }
}

/** The SHA-256 of the bytes as 64 lower-case hex digits. */
export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes as BufferSource));
  return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
}

export function toBase64(bytes: Uint8Array): string {
  let binary = "";
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  return btoa(binary);
}

export function fromBase64(text: string): Uint8Array {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}

/** The upload payload: "img." and the extension of the type, the bytes in Base64. */
export function mediaPayload(image: ImageBytes): WechatMedia {
  const mime = image.mime.startsWith("image/") ? image.mime : "image/png";
  const subtype = mime.slice("image/".length).split(";")[0]!.trim();
  const extension = subtype === "jpeg" ? "jpg" : subtype || "png";
  return { filename: `img.${extension}`, mime, data: toBase64(image.bytes) };
}

export type UploadPurpose = "body" | "cover";
export type UploadRoute = "body-image" | "material" | "rasterize";

/** Which upload takes an image of this purpose, type and size. */
export function uploadRoute(purpose: UploadPurpose, mime: string, size: number): UploadRoute {
  const type = baseType(mime);
  if (purpose === "body") {
    if ((type === "image/jpeg" || type === "image/png") && size <= LIMITS.bodyImageBytes) return "body-image";
    if ((type === "image/jpeg" || type === "image/png" || type === "image/gif") && size <= LIMITS.materialBytes)
      return "material";
    return "rasterize";
  }
  if (["image/jpeg", "image/png", "image/gif", "image/bmp"].includes(type) && size <= LIMITS.materialBytes)
    return "material";
  return "rasterize";
}

/** Encodes the decoded picture as the type (at the quality); null when the encoder gives nothing. */
export type RasterEncoder = (type: "image/png" | "image/jpeg", quality?: number) => Promise<Uint8Array | null>;

/**
 * The first encoding that fits a body upload (PNG, then JPEG at 0.92 and
 * 0.8), else JPEG at 0.7 when it fits a material; null when none fits.
 */
export async function rasterizeWith(encode: RasterEncoder): Promise<ImageBytes | null> {
  const ladder: Array<["image/png" | "image/jpeg", number | undefined]> = [
    ["image/png", undefined],
    ["image/jpeg", 0.92],
    ["image/jpeg", 0.8],
  ];
  for (const [type, quality] of ladder) {
    const bytes = await encode(type, quality);
    if (bytes && bytes.length > 0 && bytes.length <= LIMITS.bodyImageBytes) return { bytes, mime: type };
  }
  const last = await encode("image/jpeg", 0.7);
  if (last && last.length > 0 && last.length <= LIMITS.materialBytes) return { bytes: last, mime: "image/jpeg" };
  return null;
}

/** Draws the image at its size over white in a canvas and encodes it down the ladder. */
export async function rasterizeInCanvas(image: ImageBytes): Promise<ImageBytes | null> {
  const url = URL.createObjectURL(new Blob([image.bytes as BlobPart], { type: image.mime }));
  try {
    const picture = new Image();
    picture.src = url;
    await picture.decode();
    const canvas = document.createElement("canvas");
    canvas.width = picture.naturalWidth || 1;
    canvas.height = picture.naturalHeight || 1;
    const ctx = canvas.getContext("2d");
    if (!ctx) return null;
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.drawImage(picture, 0, 0);
    return await rasterizeWith(
      (type, quality) =>
        new Promise((resolve) =>
          canvas.toBlob(
            (blob) =>
              blob
                ? blob.arrayBuffer().then(
                    (b) => resolve(new Uint8Array(b)),
                    () => resolve(null),
                  )
                : resolve(null),
            type,
            quality,
          ),
        ),
    );
  } catch {
    return null;
  } finally {
    URL.revokeObjectURL(url);
  }
}
