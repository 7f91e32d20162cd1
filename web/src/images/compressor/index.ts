/**
 * The image compressor of the exports: `compressImage(blob, label, preference?)`
 * answers a smaller image, or the blob itself when compression is off, the
 * blob is under 100 KiB, of no known image type, animated, or when anything
 * goes wrong (never throws). `compress` is the underlying step, which throws
 * `CompressError`; `encodePng` the PNG encoder it uses.
 */
import { preferencesPort } from "../../ports/preferences";
import { compress, type CompressOptions } from "./compress";
import { isAnimated, sniffType } from "./probe";
import type { CompressPlatform } from "./platform";
import { scopedLog } from "../../base/logger";
const log = scopedLog("image-compress");

export {
  compress,
  CompressError,
  outputName,
  targetSize,
  compensatedQuality,
  type CompressOptions,
  type CompressResult,
} from "./compress";
export { encodePng, crc32, platformDeflate } from "./pngEncoder";
export { isAnimated, sniffType } from "./probe";

export interface ImageCompressionPreference {
  enabled: boolean;
  quality: number;
  outputFormat: "original" | "webp";
  maxDimension: number;
  keepExif: boolean;
}

export const SKIP_BELOW_BYTES = 102_400;

/** The options a preference asks for. */
export function optionsFor(preference: ImageCompressionPreference): CompressOptions {
  const webp = preference.outputFormat === "webp";
  const max = preference.maxDimension > 0 ? preference.maxDimension : undefined;
  return {
    quality: preference.quality / 100,
    outputType: webp ? "image/webp" : "auto",
    maxWidth: max,
    maxHeight: max,
    keepExif: preference.keepExif && !webp,
    strict: true,
  };
}

const DEFAULT_PREFERENCE: ImageCompressionPreference = {
  enabled: true,
  quality: 80,
  outputFormat: "original",
  maxDimension: 1920,
  keepExif: false,
};

function storedPreference(): ImageCompressionPreference {
  const value = preferencesPort().getPreference("imageCompression") as Partial<ImageCompressionPreference> | undefined;
  return value && typeof value === "object" ? { ...DEFAULT_PREFERENCE, ...value } : DEFAULT_PREFERENCE;
}

export async function compressImage(
  blob: Blob,
  label: string,
  preference?: ImageCompressionPreference | null,
  platform?: CompressPlatform,
): Promise<Blob> {
  const pref = preference ?? storedPreference();
  if (!pref.enabled || blob.size < SKIP_BELOW_BYTES) return blob;
  try {
    let input = blob;
    if (!blob.type.startsWith("image/")) {
      const type = sniffType(new Uint8Array(await blob.slice(0, 12).arrayBuffer()));
      if (!type) return blob;
      input = blob instanceof File ? new File([blob], blob.name, { type }) : new Blob([blob], { type });
    }
    if (isAnimated(new Uint8Array(await input.slice(0, 524_288).arrayBuffer()))) return blob;
    return (await compress(input, optionsFor(pref), platform)).file;
  } catch (error) {
    log.warn(`压缩失败，原样输出：${label}`, error);
    return blob;
  }
}
