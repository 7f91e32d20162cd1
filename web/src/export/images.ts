// Images of an export as data URLs. Local pictures (beside the document, or
// served to the editor through the asset scheme) are read through the
// page's file access; web pictures are fetched, at most 10 seconds each. A
// picture that cannot be had, or a reply that is no picture, stays as it was.
// Each picture goes through the image compressor as the settings ask; what
// it answers (the original when compressing does not pay or fails) is
// inlined under its own type.
import { filePickers } from "../documents/wiring";
import { isLocalTarget, resolveLinkTarget } from "../documents/linkTarget";
import { compressImage, type ImageCompressionPreference } from "../images/compressor";

export interface ImageSources {
  /** The bytes of a local file, typed when it is a picture; null when unreadable. */
  readLocal(path: string): Promise<Blob | null>;
  fetchRemote(url: string, signal: AbortSignal): Promise<Response>;
}

export const IMAGE_FETCH_LIMIT_MS = 10_000;
const ASSET_PREFIX = "asset://localhost/";

const defaultSources: ImageSources = {
  readLocal: (path) => filePickers.readFileBlob(path),
  fetchRemote: (url, signal) => fetch(url, { mode: "cors", signal }),
};

function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error("读取图片失败"));
    reader.readAsDataURL(blob);
  });
}

/** Where an image address points: a local file, an address to fetch, or nowhere to go. */
export function imageSourceOf(src: string, baseDir: string | null): { path: string } | { url: string } | null {
  if (src.startsWith(ASSET_PREFIX)) {
    try {
      return { path: decodeURIComponent(src.slice(ASSET_PREFIX.length)) };
    } catch {
      return null;
    }
  }
  if (/^blob:/i.test(src)) return { url: src };
  const target = resolveLinkTarget(src, { baseDir });
  if (target.kind === "remote") return { url: target.url };
  if (isLocalTarget(target)) return { path: target.absPath };
  return null;
}

/** The picture at `src` as a data URL; null when it cannot be had. */
export async function imageAsDataUrl(
  src: string,
  options: { baseDir: string | null; sources?: Partial<ImageSources>; compression?: ImageCompressionPreference | null },
): Promise<string | null> {
  const sources = { ...defaultSources, ...options.sources };
  const where = imageSourceOf(src, options.baseDir);
  if (!where) return null;
  let blob: Blob | null;
  if ("path" in where) {
    blob = await sources.readLocal(where.path);
  } else {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), IMAGE_FETCH_LIMIT_MS);
    try {
      const reply = await sources.fetchRemote(where.url, controller.signal);
      blob = reply.ok ? await reply.blob() : null;
    } finally {
      clearTimeout(timer);
    }
  }
  // A page the server answers instead of the picture is not inlined.
  if (!blob || !blob.type.toLowerCase().startsWith("image/")) return null;
  const compressed = await compressImage(blob, src, options.compression);
  return blobToDataUrl(compressed.type.toLowerCase().startsWith("image/") ? compressed : blob);
}
