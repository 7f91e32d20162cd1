// A PNG encoder for canvas pixels, used when it beats the canvas's own PNG:
// a palette image when there are at most 256 colours, otherwise the smallest
// colour type the pixels allow, with the row filter chosen on a few sampled
// strips and the rows deflated in zlib format.

export type Deflate = (data: Uint8Array) => Promise<Uint8Array>;

/** zlib-format deflate through the platform's compression stream, when it has one. */
export function platformDeflate(): Deflate | null {
  if (typeof CompressionStream === "undefined") return null;
  return async (data) => {
    const stream = new Blob([data as BlobPart]).stream().pipeThrough(new CompressionStream("deflate"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  };
}

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes: Uint8Array, crc = 0xffffffff): number {
  for (let i = 0; i < bytes.length; i++) crc = CRC_TABLE[(crc ^ bytes[i]!) & 0xff]! ^ (crc >>> 8);
  return crc >>> 0;
}

interface Raster {
  colourType: 0 | 2 | 3 | 4 | 6;
  bpp: number;
  rows: Uint8Array[];
  palette?: Uint8Array;
  alphas?: Uint8Array;
}

/** The pixels in the smallest form the PNG format gives them. */
function rasterOf(rgba: Uint8Array | Uint8ClampedArray, width: number, height: number): Raster {
  const pixels = width * height;
  const colours = new Map<number, number>();
  let grey = true;
  let opaque = true;
  for (let p = 0; p < pixels; p++) {
    const i = p * 4;
    const r = rgba[i]!,
      g = rgba[i + 1]!,
      b = rgba[i + 2]!,
      a = rgba[i + 3]!;
    if (r !== g || g !== b) grey = false;
    if (a !== 255) opaque = false;
    if (colours.size <= 256) {
      const key = ((r << 24) | (g << 16) | (b << 8) | a) >>> 0;
      if (!colours.has(key)) colours.set(key, colours.size);
    }
  }
  const rows: Uint8Array[] = [];
  if (colours.size <= 256) {
    const palette = new Uint8Array(colours.size * 3);
    const alphas = new Uint8Array(colours.size);
    for (const [key, index] of colours) {
      palette[index * 3] = key >>> 24;
      palette[index * 3 + 1] = (key >>> 16) & 255;
      palette[index * 3 + 2] = (key >>> 8) & 255;
      alphas[index] = key & 255;
    }
    for (let y = 0; y < height; y++) {
      const row = new Uint8Array(width);
      for (let x = 0; x < width; x++) {
        const i = (y * width + x) * 4;
        row[x] = colours.get(((rgba[i]! << 24) | (rgba[i + 1]! << 16) | (rgba[i + 2]! << 8) | rgba[i + 3]!) >>> 0)!;
      }
      rows.push(row);
    }
    return { colourType: 3, bpp: 1, rows, palette, alphas: opaque ? undefined : alphas };
  }
  const colourType = grey ? (opaque ? 0 : 4) : opaque ? 2 : 6;
  const channels = { 0: [0], 4: [0, 3], 2: [0, 1, 2], 6: [0, 1, 2, 3] }[colourType];
  for (let y = 0; y < height; y++) {
    const row = new Uint8Array(width * channels.length);
    for (let x = 0, o = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      for (const c of channels) row[o++] = rgba[i + c]!;
    }
    rows.push(row);
  }
  return { colourType, bpp: channels.length, rows };
}

type FilterType = 0 | 1 | 2 | 3 | 4;

function paeth(a: number, b: number, c: number): number {
  const p = a + b - c;
  const pa = Math.abs(p - a),
    pb = Math.abs(p - b),
    pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

function filterRow(type: FilterType, row: Uint8Array, prev: Uint8Array | null, bpp: number): Uint8Array {
  const out = new Uint8Array(row.length + 1);
  out[0] = type;
  for (let i = 0; i < row.length; i++) {
    const left = i >= bpp ? row[i - bpp]! : 0;
    const up = prev ? prev[i]! : 0;
    const upLeft = prev && i >= bpp ? prev[i - bpp]! : 0;
    const predictor =
      type === 0 ? 0 : type === 1 ? left : type === 2 ? up : type === 3 ? (left + up) >> 1 : paeth(left, up, upLeft);
    out[i + 1] = (row[i]! - predictor) & 0xff;
  }
  return out;
}

/** The filter whose output has the smallest sum of bytes read as signed magnitudes. */
function adaptiveRow(row: Uint8Array, prev: Uint8Array | null, bpp: number): Uint8Array {
  let best: Uint8Array | null = null;
  let bestScore = Infinity;
  for (const type of [0, 1, 2, 3, 4] as FilterType[]) {
    const filtered = filterRow(type, row, prev, bpp);
    let score = 0;
    for (let i = 1; i < filtered.length; i++) score += filtered[i]! < 128 ? filtered[i]! : 256 - filtered[i]!;
    if (score < bestScore) {
      bestScore = score;
      best = filtered;
    }
  }
  return best!;
}

type Choice = FilterType | "adaptive";

function filterRows(raster: Raster, choice: Choice, from = 0, to = raster.rows.length): Uint8Array {
  const parts: Uint8Array[] = [];
  let size = 0;
  for (let y = from; y < to; y++) {
    const prev = y > 0 ? raster.rows[y - 1]! : null;
    const row =
      choice === "adaptive"
        ? adaptiveRow(raster.rows[y]!, prev, raster.bpp)
        : filterRow(choice, raster.rows[y]!, prev, raster.bpp);
    parts.push(row);
    size += row.length;
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

const STRIP_ROWS = 24;
const MAX_STRIPS = 4;

/** Tries every filter on up to four strips of 24 rows spread over the image; keeps the one that deflates smallest. */
async function chooseFilter(raster: Raster, deflate: Deflate): Promise<Choice> {
  const height = raster.rows.length;
  const rows = Math.min(STRIP_ROWS, height);
  const strips = Math.min(MAX_STRIPS, Math.floor(height / rows));
  if (strips < 2) return "adaptive";
  const starts = Array.from({ length: strips }, (_, i) => Math.round((i * (height - rows)) / (strips - 1)));
  let best: Choice = "adaptive";
  let bestSize = Infinity;
  for (const choice of ["adaptive", 0, 1, 2, 3, 4] as Choice[]) {
    let size = 0;
    for (const start of starts) size += (await deflate(filterRows(raster, choice, start, start + rows))).length;
    if (size < bestSize) {
      bestSize = size;
      best = choice;
    }
  }
  return best;
}

function chunk(type: string, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

const SIGNATURE = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

/** PNG bytes of RGBA pixels (not premultiplied), row after row. */
export async function encodePng(
  rgba: Uint8Array | Uint8ClampedArray,
  width: number,
  height: number,
  deflate: Deflate,
): Promise<Uint8Array> {
  if (width < 1 || height < 1 || rgba.length < width * height * 4) throw new Error("PNG 编码的像素数据与尺寸不符");
  const raster = rasterOf(rgba, width, height);
  const choice = await chooseFilter(raster, deflate);
  const header = new Uint8Array(13);
  const hv = new DataView(header.buffer);
  hv.setUint32(0, width);
  hv.setUint32(4, height);
  header[8] = 8;
  header[9] = raster.colourType;
  const parts = [SIGNATURE, chunk("IHDR", header)];
  if (raster.palette) parts.push(chunk("PLTE", raster.palette));
  if (raster.alphas) parts.push(chunk("tRNS", raster.alphas));
  parts.push(chunk("IDAT", await deflate(filterRows(raster, choice))), chunk("IEND", new Uint8Array(0)));
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}
