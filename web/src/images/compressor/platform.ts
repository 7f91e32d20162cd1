// The compressor's hold on the page's image machinery: decoding (the bitmap
// decoder, else an image element), a canvas to draw on and its encoders, and
// the deflate stream of the PNG encoder. Tests pass their own.
import { insertExif } from "./exif";
import { platformDeflate, type Deflate } from "./pngEncoder";

export interface Decoded {
  source: CanvasImageSource;
  width: number;
  height: number;
  close(): void;
}

export interface Surface {
  /** The canvas's encoding of what was drawn; null when it produced nothing. */
  encode(type: string, quality: number): Promise<Blob | null>;
  /** RGBA pixels of what was drawn. */
  pixels(): Uint8ClampedArray;
}

export interface CompressPlatform {
  decodeBitmap(blob: Blob): Promise<Decoded>;
  decodeElement(blob: Blob): Promise<Decoded>;
  /** Draws the source scaled to the size; throws when no 2D context can be had. */
  draw(source: CanvasImageSource, width: number, height: number): Surface;
  deflate: Deflate | null;
  /** Whether the decoders turn a JPEG upright by its Exif orientation. */
  orientationApplied(): Promise<boolean>;
  now(): number;
}

type AnyCanvas = HTMLCanvasElement | OffscreenCanvas;

function makeCanvas(width: number, height: number): AnyCanvas {
  if (typeof OffscreenCanvas !== "undefined") return new OffscreenCanvas(width, height);
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function canvasBlob(canvas: AnyCanvas, type: string, quality: number): Promise<Blob | null> {
  if ("convertToBlob" in canvas) return canvas.convertToBlob({ type, quality }).catch(() => null);
  return new Promise((resolve) => canvas.toBlob((blob) => resolve(blob), type, quality));
}

async function decodeWithElement(blob: Blob): Promise<Decoded> {
  const url = URL.createObjectURL(blob);
  const img = new Image();
  img.src = url;
  try {
    await img.decode();
  } catch (error) {
    URL.revokeObjectURL(url);
    throw error;
  }
  return { source: img, width: img.naturalWidth, height: img.naturalHeight, close: () => URL.revokeObjectURL(url) };
}

// One 2×1 JPEG marked "rotate 90°": upright decoders give it back 1×2.
async function probeOrientation(): Promise<boolean> {
  try {
    const canvas = makeCanvas(2, 1);
    const ctx = canvas.getContext("2d") as CanvasRenderingContext2D | null;
    if (!ctx) return true;
    ctx.fillRect(0, 0, 2, 1);
    const jpeg = await canvasBlob(canvas, "image/jpeg", 0.9);
    if (!jpeg || jpeg.type !== "image/jpeg") return true;
    const tiff = [0x4d, 0x4d, 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0];
    const payload = [0x45, 0x78, 0x69, 0x66, 0, 0, ...tiff];
    const segment = new Uint8Array([0xff, 0xe1, 0, payload.length + 2, ...payload]);
    const marked = insertExif(new Uint8Array(await jpeg.arrayBuffer()), [segment], 6);
    if (!marked.ok) return true;
    const bitmap = await createImageBitmap(new Blob([marked.bytes as BlobPart], { type: "image/jpeg" }));
    const upright = bitmap.height > bitmap.width;
    bitmap.close();
    return upright;
  } catch {
    // The shipped engine turns JPEGs upright; assume it where the probe cannot tell.
    return true;
  }
}

let orientationProbe: Promise<boolean> | null = null;

export const browserPlatform: CompressPlatform = {
  async decodeBitmap(blob) {
    const bitmap = await createImageBitmap(blob);
    return { source: bitmap, width: bitmap.width, height: bitmap.height, close: () => bitmap.close() };
  },
  decodeElement: decodeWithElement,
  draw(source, width, height) {
    const canvas = makeCanvas(width, height);
    const ctx = canvas.getContext("2d") as CanvasRenderingContext2D | null;
    if (!ctx) throw new Error("无法创建 2D 画布上下文");
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = "high";
    ctx.drawImage(source, 0, 0, width, height);
    return {
      encode: (type, quality) => canvasBlob(canvas, type, quality),
      pixels: () => ctx.getImageData(0, 0, width, height).data,
    };
  },
  deflate: platformDeflate(),
  orientationApplied() {
    orientationProbe ??= probeOrientation();
    return orientationProbe;
  },
  now: () => performance.now(),
};
