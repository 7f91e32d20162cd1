// The pixels of a crop: the image drawn rotated onto a canvas of its rotated
// bounding size, then the crop rectangle copied out and encoded.

export interface CropArea {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The bounding size of a width × height picture turned by `degrees`. */
export function rotatedBounds(width: number, height: number, degrees: number): { width: number; height: number } {
  const turn = ((degrees % 360) + 360) % 360;
  if (turn % 90 === 0) return turn % 180 === 0 ? { width, height } : { width: height, height: width };
  const rad = (turn * Math.PI) / 180;
  const cos = Math.abs(Math.cos(rad));
  const sin = Math.abs(Math.sin(rad));
  return { width: Math.round(width * cos + height * sin), height: Math.round(width * sin + height * cos) };
}

export class CropLoadError extends Error {}

function canvasOf(width: number, height: number): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } {
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, width);
  canvas.height = Math.max(1, height);
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("无法创建 2D 画布上下文");
  return { canvas, ctx };
}

export async function cropToFile(
  src: string,
  area: CropArea,
  rotation: number,
  name: string,
  type: string,
): Promise<File> {
  const img = new Image();
  img.crossOrigin = "anonymous";
  img.src = src;
  try {
    await img.decode();
  } catch (error) {
    throw new CropLoadError(String(error));
  }
  const bounds = rotatedBounds(img.naturalWidth, img.naturalHeight, rotation);
  const turned = canvasOf(bounds.width, bounds.height);
  turned.ctx.translate(bounds.width / 2, bounds.height / 2);
  turned.ctx.rotate((rotation * Math.PI) / 180);
  turned.ctx.drawImage(img, -img.naturalWidth / 2, -img.naturalHeight / 2);
  const out = canvasOf(Math.round(area.width), Math.round(area.height));
  out.ctx.drawImage(turned.canvas, area.x, area.y, area.width, area.height, 0, 0, out.canvas.width, out.canvas.height);
  const blob = await new Promise<Blob | null>((resolve) => out.canvas.toBlob(resolve, type, 1));
  if (!blob) throw new Error("Canvas toBlob 失败");
  return new File([blob], name, { type: blob.type || type });
}
