// The compressor: decode, scale down to the maximum size, re-encode at a
// quality raised for images that were scaled down, keep the smallest
// encoding, optionally carry a JPEG's Exif over, and hand back the original
// when compressing does not pay off.
//
// The page's decoders turn a JPEG upright by its Exif orientation (checked on
// the shipped engine, where even a request for no orientation is ignored), so
// the pixels drawn here are already upright: Exif that is carried over gets
// the orientation 1, or the image would be turned twice.
import { insertExif } from "./exif";
import { encodePng } from "./pngEncoder";
import { PROBE_BYTES, exifSegments, isAnimated, orientationOf } from "./probe";
import { browserPlatform, type CompressPlatform, type Decoded } from "./platform";

export type CompressErrorCode =
  "INVALID_INPUT" | "UNSUPPORTED_TYPE" | "TIMEOUT" | "ABORTED" | "DECODE_FAILED" | "ENCODE_FAILED";

export class CompressError extends Error {
  readonly code: CompressErrorCode;
  readonly cause: unknown;
  constructor(code: CompressErrorCode, message: string, cause?: unknown) {
    super(message);
    this.name = "CompressError";
    this.code = code;
    this.cause = cause;
  }
}

export type WarningCode = "DECODE_FALLBACK" | "ANIMATION_LOST" | "MIME_FALLBACK" | "EXIF_DROPPED" | "KEPT_ORIGINAL";

export interface CompressOptions {
  /** 0 < quality ≤ 1; 0.8 when not given. */
  quality?: number;
  /** "auto" keeps the source's type. */
  outputType?: "auto" | string;
  maxWidth?: number;
  maxHeight?: number;
  keepExif?: boolean;
  /** Hands back the source when the result is not smaller and nothing about its pixels changed. */
  strict?: boolean;
  qualityCompensation?: boolean;
  timeoutMs?: number;
  signal?: AbortSignal;
  name?: string;
}

export interface Candidate {
  type: string;
  size: number;
  encoder: "canvas" | "png-encoder";
}

export interface CompressResult {
  file: File;
  name: string;
  width: number;
  height: number;
  originalSize: number;
  compressedSize: number;
  ratio: number;
  elapsed: number;
  keptOriginal: boolean;
  mimeType: string;
  candidates: Candidate[];
  info: {
    name: string;
    type: string;
    size: number;
    width: number;
    height: number;
    orientation: number;
    hasExif: boolean;
    animated: boolean;
    lastModified: number;
  };
  appliedOrientation: number;
  warnings: Array<{ code: WarningCode; message: string }>;
}

const TYPE_PATTERN = /^image\/[a-z0-9.+-]+$/i;

/** The name of the output: the source's stem and the extension of the output type. */
export function outputName(sourceName: string, type: string): string {
  const base = sourceName || "image";
  const dot = base.lastIndexOf(".");
  const stem = dot > 0 ? base.slice(0, dot) : base;
  const special: Record<string, string> = {
    "image/jpeg": "jpg",
    "image/svg+xml": "svg",
    "image/vnd.microsoft.icon": "ico",
    "image/x-icon": "ico",
  };
  const ext = special[type] ?? (type.split("/")[1] ?? "").replace(/[^a-z0-9]/gi, "").toLowerCase();
  return `${stem}.${ext || "img"}`;
}

/** The size within the maximum width, then the maximum height, keeping the aspect; whole pixels, at least 1. */
export function targetSize(
  width: number,
  height: number,
  maxWidth?: number,
  maxHeight?: number,
): { width: number; height: number } {
  let w = width;
  let h = height;
  if (maxWidth && w > maxWidth) {
    h = (h * maxWidth) / w;
    w = maxWidth;
  }
  if (maxHeight && h > maxHeight) {
    w = (w * maxHeight) / h;
    h = maxHeight;
  }
  return { width: Math.max(1, Math.round(w)), height: Math.max(1, Math.round(h)) };
}

/** Quality raised for a scaled-down image: q^(1/√(source area ÷ target area)). */
export function compensatedQuality(quality: number, sourceArea: number, targetArea: number): number {
  if (!(targetArea < sourceArea) || quality <= 0 || quality >= 1) return quality;
  return Math.pow(quality, 1 / Math.sqrt(sourceArea / targetArea));
}

function validate(blob: unknown, options: CompressOptions): asserts blob is Blob {
  if (!(blob instanceof Blob)) throw new CompressError("INVALID_INPUT", "第一个参数必须是 File 或 Blob 对象");
  if (!TYPE_PATTERN.test(blob.type))
    throw new CompressError("UNSUPPORTED_TYPE", "第一个参数必须是图片类型的 File 或 Blob");
  const q = options.quality;
  if (q !== undefined && (typeof q !== "number" || !(q > 0 && q <= 1)))
    throw new CompressError("INVALID_INPUT", "quality 必须是 0 到 1 之间的数字");
  for (const key of ["maxWidth", "maxHeight"] as const) {
    const v = options[key];
    if (v !== undefined && (typeof v !== "number" || !(v > 0)))
      throw new CompressError("INVALID_INPUT", `${key} 必须是正数`);
  }
}

export async function compress(
  blob: Blob,
  options: CompressOptions = {},
  platform: CompressPlatform = browserPlatform,
): Promise<CompressResult> {
  validate(blob, options);
  const started = platform.now();
  const deadline = options.timeoutMs ? started + options.timeoutMs : Infinity;
  const checkpoint = () => {
    if (options.signal?.aborted) throw new CompressError("ABORTED", "操作已取消");
    if (platform.now() > deadline) throw new CompressError("TIMEOUT", "压缩超时");
  };
  const warnings: CompressResult["warnings"] = [];
  const sourceName = blob instanceof File ? blob.name : "";
  const sourceType = blob.type.toLowerCase();

  const head = new Uint8Array(await blob.slice(0, PROBE_BYTES).arrayBuffer());
  const animated = isAnimated(head);
  const segments = sourceType === "image/jpeg" ? exifSegments(head) : [];
  const orientation = segments.length ? orientationOf(segments[0]!) : 1;
  checkpoint();

  let decoded: Decoded;
  let byElement = false;
  try {
    decoded = await platform.decodeBitmap(blob);
  } catch {
    try {
      decoded = await platform.decodeElement(blob);
      byElement = true;
      warnings.push({ code: "DECODE_FALLBACK", message: "已改用 Image 解码，方向由浏览器自动处理，不再叠加手工旋转" });
    } catch (error) {
      throw new CompressError("DECODE_FAILED", "图片解码失败", error);
    }
  }
  if (animated) warnings.push({ code: "ANIMATION_LOST", message: "检测到动图，静态画布只保留第一帧，动画信息已丢弃" });
  const upright = byElement || (await platform.orientationApplied());
  const appliedOrientation = upright ? orientation : 1;

  try {
    checkpoint();
    const { width: sw, height: sh } = decoded;
    if (!(sw > 0 && sh > 0)) throw new CompressError("DECODE_FAILED", "图片解码失败");
    const size = targetSize(sw, sh, options.maxWidth, options.maxHeight);
    let surface;
    try {
      surface = platform.draw(decoded.source, size.width, size.height);
    } catch (error) {
      throw new CompressError(
        "ENCODE_FAILED",
        error instanceof Error ? error.message : "无法创建 2D 画布上下文",
        error,
      );
    }
    const baseQuality = options.quality ?? 0.8;
    const quality =
      options.qualityCompensation === false
        ? baseQuality
        : compensatedQuality(baseQuality, sw * sh, size.width * size.height);
    const wanted = !options.outputType || options.outputType === "auto" ? sourceType : options.outputType.toLowerCase();

    const candidates: Candidate[] = [];
    const outputs: Array<{ blob: Blob; type: string }> = [];
    checkpoint();
    const encoded = await surface.encode(wanted, quality);
    if (!encoded || encoded.size === 0) throw new CompressError("ENCODE_FAILED", "画布导出失败");
    const encodedType = encoded.type || wanted;
    candidates.push({ type: encodedType, size: encoded.size, encoder: "canvas" });
    outputs.push({ blob: encoded, type: encodedType });
    if (encodedType === "image/png" && platform.deflate) {
      checkpoint();
      const own = await encodePng(surface.pixels(), size.width, size.height, platform.deflate);
      candidates.push({ type: "image/png", size: own.length, encoder: "png-encoder" });
      outputs.push({ blob: new Blob([own as BlobPart], { type: "image/png" }), type: "image/png" });
    }
    const smallest = (list: typeof outputs) => list.reduce((a, b) => (b.blob.size < a.blob.size ? b : a));
    const ofWanted = outputs.filter((o) => o.type === wanted);
    let chosen = ofWanted.length ? smallest(ofWanted) : smallest(outputs);
    if (!ofWanted.length)
      warnings.push({ code: "MIME_FALLBACK", message: `浏览器不支持指定格式，已回退为 ${chosen.type}` });

    if (options.keepExif) {
      if (chosen.type !== "image/jpeg")
        warnings.push({
          code: "EXIF_DROPPED",
          message: segments.length ? "EXIF 仅支持写回 JPEG" : "源图片没有可保留的 EXIF 段",
        });
      else {
        try {
          const carried = insertExif(
            new Uint8Array(await chosen.blob.arrayBuffer()),
            segments,
            upright ? 1 : orientation,
          );
          if (carried.ok)
            chosen = { blob: new Blob([carried.bytes as BlobPart], { type: "image/jpeg" }), type: "image/jpeg" };
          else warnings.push({ code: "EXIF_DROPPED", message: carried.message });
        } catch {
          warnings.push({ code: "EXIF_DROPPED", message: "EXIF 写回失败，已保留压缩图片" });
        }
      }
    }
    checkpoint();

    const unchangedPixels =
      size.width === sw && size.height === sh && appliedOrientation === 1 && chosen.type === sourceType;
    const keptOriginal = options.strict === true && chosen.blob.size >= blob.size && unchangedPixels;
    if (keptOriginal) warnings.push({ code: "KEPT_ORIGINAL", message: "压缩后体积更大，已返回原图" });
    const name = keptOriginal ? sourceName || outputName("", sourceType) : outputName(sourceName, chosen.type);
    const file = keptOriginal
      ? blob instanceof File
        ? blob
        : new File([blob], name, { type: sourceType })
      : new File([chosen.blob], name, { type: chosen.type });
    return {
      file,
      name,
      width: keptOriginal ? sw : size.width,
      height: keptOriginal ? sh : size.height,
      originalSize: blob.size,
      compressedSize: file.size,
      ratio: blob.size === 0 ? 1 : file.size / blob.size,
      elapsed: platform.now() - started,
      keptOriginal,
      mimeType: file.type,
      candidates,
      info: {
        name: sourceName,
        type: sourceType,
        size: blob.size,
        width: sw,
        height: sh,
        orientation,
        hasExif: segments.length > 0,
        animated,
        lastModified: blob instanceof File ? blob.lastModified : 0,
      },
      appliedOrientation,
      warnings,
    };
  } catch (error) {
    if (error instanceof CompressError) throw error;
    throw new CompressError("ENCODE_FAILED", "图片压缩失败", error);
  } finally {
    decoded.close();
  }
}
