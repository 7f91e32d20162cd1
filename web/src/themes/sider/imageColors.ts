// Colours taken from a picture: a median-cut quantiser over sampled pixels,
// scored by share and saturation and deduplicated in CIELAB, with the
// parameters the user can tune (and their presets) kept in page storage.
import { linearRgb, rgbToHex } from "../color";
import { clamp } from "../../base/clamp";

export type ImagePresetId = "photo" | "screenshot" | "illustration" | "wireframe";

export interface ImageColorConfig {
  activePreset: ImagePresetId | null;
  colorCount: number;
  quality: number;
  popWeight: number;
  satWeight: number;
  minPop: number;
  dedupDeltaE: number;
  candidateScale: number;
  ignoreNearWhiteBlack: boolean;
}

export const IMAGE_COLOR_CONFIG_KEY = "image-color-config";

export const IMAGE_COLOR_DEFAULTS: Readonly<ImageColorConfig> = Object.freeze({
  activePreset: null,
  colorCount: 9,
  quality: 5,
  popWeight: 0.65,
  satWeight: 0.35,
  minPop: 0.03,
  dedupDeltaE: 14,
  candidateScale: 4,
  ignoreNearWhiteBlack: true,
});

type PresetValues = Omit<ImageColorConfig, "activePreset">;

const presetOf = (v: [number, number, number, number, number, number, number, boolean]): PresetValues => ({
  colorCount: v[0],
  quality: v[1],
  popWeight: v[2],
  satWeight: v[3],
  minPop: v[4],
  dedupDeltaE: v[5],
  candidateScale: v[6],
  ignoreNearWhiteBlack: v[7],
});

export const IMAGE_COLOR_PRESETS: Readonly<Record<ImagePresetId, PresetValues>> = Object.freeze({
  photo: presetOf([9, 8, 0.75, 0.25, 0.04, 14, 3, false]),
  screenshot: presetOf([8, 4, 0.72, 0.28, 0.05, 12, 4, true]),
  illustration: presetOf([12, 3, 0.6, 0.4, 0.02, 18, 5, true]),
  wireframe: presetOf([7, 4, 0.55, 0.45, 0.03, 16, 4, true]),
});

/** Each number's range, and whether it is a whole number. */
export const IMAGE_COLOR_RANGES: Readonly<Record<keyof PresetValues & string, [number, number, boolean] | null>> = {
  colorCount: [2, 16, true],
  quality: [1, 10, true],
  popWeight: [0, 1, false],
  satWeight: [0, 1, false],
  minPop: [0, 0.5, false],
  dedupDeltaE: [1, 40, false],
  candidateScale: [1, 8, true],
  ignoreNearWhiteBlack: null,
};

const round2 = (n: number) => Math.round(n * 100) / 100;

/** A stored configuration made valid: numbers clamped, known presets only, the two weights summing to 1. */
export function normalizeImageColorConfig(input: unknown): ImageColorConfig {
  const out: ImageColorConfig = { ...IMAGE_COLOR_DEFAULTS };
  if (typeof input !== "object" || input === null || Array.isArray(input)) return out;
  const v = input as Record<string, unknown>;
  for (const [key, range] of Object.entries(IMAGE_COLOR_RANGES)) {
    if (!range) continue;
    const n = v[key];
    if (typeof n === "number" && Number.isFinite(n))
      (out as unknown as Record<string, number>)[key] = clamp(range[2] ? Math.round(n) : n, range[0], range[1]);
  }
  if (typeof v.ignoreNearWhiteBlack === "boolean") out.ignoreNearWhiteBlack = v.ignoreNearWhiteBlack;
  if (typeof v.activePreset === "string" && v.activePreset in IMAGE_COLOR_PRESETS)
    out.activePreset = v.activePreset as ImagePresetId;
  const sum = out.popWeight + out.satWeight;
  if (sum === 0) {
    out.popWeight = IMAGE_COLOR_DEFAULTS.popWeight;
    out.satWeight = IMAGE_COLOR_DEFAULTS.satWeight;
  } else if (Math.abs(sum - 1) > 1e-9) {
    out.popWeight = round2(out.popWeight / sum);
    out.satWeight = round2(out.satWeight / sum);
  }
  return out;
}

interface Pixel {
  r: number;
  g: number;
  b: number;
}

interface Box {
  pixels: Pixel[];
  unsplittable: boolean;
}

function ranges(pixels: Pixel[]): [number, number, number] {
  let [rl, rh, gl, gh, bl, bh] = [255, 0, 255, 0, 255, 0];
  for (const p of pixels) {
    rl = Math.min(rl, p.r);
    rh = Math.max(rh, p.r);
    gl = Math.min(gl, p.g);
    gh = Math.max(gh, p.g);
    bl = Math.min(bl, p.b);
    bh = Math.max(bh, p.b);
  }
  return [rh - rl, gh - gl, bh - bl];
}

const volume = (r: [number, number, number]) => (r[0] + 1) * (r[1] + 1) * (r[2] + 1);

function lab(r: number, g: number, b: number): [number, number, number] {
  const [lr, lg, lb] = linearRgb(rgbToHex({ r, g, b }));
  const x = (0.4124 * lr + 0.3576 * lg + 0.1805 * lb) / 0.95047;
  const y = 0.2126 * lr + 0.7152 * lg + 0.0722 * lb;
  const z = (0.0193 * lr + 0.1192 * lg + 0.9505 * lb) / 1.08883;
  const f = (t: number) => (t > 0.008856 ? Math.cbrt(t) : 7.787 * t + 16 / 116);
  const [fx, fy, fz] = [f(x), f(y), f(z)];
  return [116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)];
}

/** HSL saturation of the linearised colour. */
function saturation(r: number, g: number, b: number): number {
  const [lr, lg, lb] = linearRgb(rgbToHex({ r, g, b }));
  const max = Math.max(lr, lg, lb);
  const min = Math.min(lr, lg, lb);
  const l = (max + min) / 2;
  if (max === min) return 0;
  const d = max - min;
  return l > 0.5 ? d / (2 - max - min) : d / (max + min);
}

interface Candidate {
  color: Pixel;
  count: number;
  lab: [number, number, number];
}

export type QuantizeOptions = Pick<
  ImageColorConfig,
  | "colorCount"
  | "quality"
  | "popWeight"
  | "satWeight"
  | "minPop"
  | "dedupDeltaE"
  | "candidateScale"
  | "ignoreNearWhiteBlack"
>;

/** The picture's colours from RGBA pixels; the first is the dominant one. Grey alone when no pixel counts. */
export function quantizeColors(data: ArrayLike<number>, options: QuantizeOptions): Pixel[] {
  const step = Math.max(1, Math.round(options.quality));
  const sampled: Pixel[] = [];
  for (let i = 0; i + 3 < data.length; i += 4 * step) {
    const [r, g, b, a] = [data[i]!, data[i + 1]!, data[i + 2]!, data[i + 3]!];
    if (a < 125) continue;
    if (options.ignoreNearWhiteBlack && (Math.min(r, g, b) >= 245 || Math.max(r, g, b) <= 10)) continue;
    sampled.push({ r, g, b });
  }
  if (!sampled.length) return [{ r: 128, g: 128, b: 128 }];

  const target = Math.max(options.colorCount * options.candidateScale, 16);
  const boxes: Box[] = [{ pixels: sampled, unsplittable: false }];
  for (let round = 0; round < target * 4 && boxes.length < target; round++) {
    let best = -1;
    let bestPriority = -1;
    boxes.forEach((box, i) => {
      if (box.unsplittable || box.pixels.length < 2) return;
      const priority = box.pixels.length * volume(ranges(box.pixels));
      if (priority > bestPriority) {
        bestPriority = priority;
        best = i;
      }
    });
    if (best < 0) break;
    const box = boxes[best]!;
    const [rr, gr, br] = ranges(box.pixels);
    if (rr === 0 && gr === 0 && br === 0) {
      box.unsplittable = true;
      continue;
    }
    const channel: keyof Pixel = rr >= gr && rr >= br ? "r" : gr >= br ? "g" : "b";
    const sorted = [...box.pixels].sort((x, y) => x[channel] - y[channel]);
    const half = Math.floor(sorted.length / 2);
    boxes.splice(
      best,
      1,
      { pixels: sorted.slice(0, half), unsplittable: false },
      { pixels: sorted.slice(half), unsplittable: false },
    );
  }

  const candidates: Candidate[] = boxes
    .filter((box) => box.pixels.length)
    .map((box) => {
      const n = box.pixels.length;
      const sum = box.pixels.reduce((acc, p) => ({ r: acc.r + p.r, g: acc.g + p.g, b: acc.b + p.b }), {
        r: 0,
        g: 0,
        b: 0,
      });
      const color = { r: Math.round(sum.r / n), g: Math.round(sum.g / n), b: Math.round(sum.b / n) };
      return { color, count: n, lab: lab(color.r, color.g, color.b) };
    });
  const dominant = candidates.reduce((best, c) => (c.count > best.count ? c : best), candidates[0]!);
  const total = candidates.reduce((n, c) => n + c.count, 0);
  const scored = candidates
    .map((c) => {
      const share = c.count / total;
      const r = Math.min(1, share / Math.min(1, options.minPop));
      return {
        c,
        score: share * options.popWeight * r + saturation(c.color.r, c.color.g, c.color.b) * options.satWeight * r,
      };
    })
    .sort((x, y) => y.score - x.score || y.c.count - x.c.count);
  const chosen: Candidate[] = [dominant];
  const distance = (x: Candidate, y: Candidate) =>
    Math.hypot(x.lab[0] - y.lab[0], x.lab[1] - y.lab[1], x.lab[2] - y.lab[2]);
  for (const { c } of scored) {
    if (chosen.length >= options.colorCount) break;
    if (c === dominant) continue;
    if (chosen.every((other) => distance(c, other) >= options.dedupDeltaE)) chosen.push(c);
  }
  return chosen.map((c) => c.color);
}

const LONG_SIDE_CAPS: Record<number, number> = {
  1: 220,
  2: 300,
  3: 360,
  4: 420,
  5: 500,
  6: 560,
  7: 620,
  8: 680,
  9: 740,
  10: 800,
};
const HARD_CAP = 500;

/** The size of the canvas a picture is sampled on for this quality. */
export function sampleSize(width: number, height: number, quality: number): { width: number; height: number } {
  const q = Math.max(1, Math.round(quality));
  const long = Math.max(width, height, 1);
  const cap = Math.min(LONG_SIDE_CAPS[q] ?? HARD_CAP, HARD_CAP);
  const budget = 12_000 * q * q;
  const scale = Math.min(Math.sqrt(budget / Math.max(1, width * height)), 1, cap / long, HARD_CAP / long);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

let sharedCanvas: HTMLCanvasElement | null = null;

/** The colours of a loaded picture as "#rrggbb"; the first is the dominant one. */
export function extractImageColors(image: HTMLImageElement, config: ImageColorConfig): string[] {
  const { width, height } = sampleSize(image.naturalWidth, image.naturalHeight, config.quality);
  sharedCanvas ??= document.createElement("canvas");
  sharedCanvas.width = width;
  sharedCanvas.height = height;
  const ctx = sharedCanvas.getContext("2d", { willReadFrequently: true });
  if (!ctx) throw new Error("canvas 2d context unavailable");
  ctx.imageSmoothingEnabled = false;
  ctx.clearRect(0, 0, width, height);
  ctx.drawImage(image, 0, 0, width, height);
  const { data } = ctx.getImageData(0, 0, width, height);
  return quantizeColors(data, config).map(rgbToHex);
}
