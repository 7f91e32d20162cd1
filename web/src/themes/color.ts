// Colour arithmetic of the content themes: parsing and normalising colour
// texts, OKLab and OKLCH, gamut mapping and the 13-tone scales the palette is
// built from. Every function is total: a colour that does not parse falls
// back as each one says.
import { clamp } from "../base/clamp";

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

export interface Oklch {
  L: number;
  C: number;
  H: number;
}

const HEX_3_OR_6 = /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i;

/** "#" and 3 or 6 hexadecimal digits: the only colour form a theme's stored or imported colour fields keep. */
export function isHexColor(value: unknown): value is string {
  return typeof value === "string" && HEX_3_OR_6.test(value);
}

const round3 = (v: number) => Math.round(v * 1000) / 1000;

/** The hex digits of a hex colour text (without "#"), expanded to 6 or 8 digits, or null. */
function hexDigits(text: string): string | null {
  const h = text.trim().replace(/^#/, "");
  if (!/^[0-9a-f]+$/i.test(h)) return null;
  if (h.length === 3 || h.length === 4) return [...h].map((c) => c + c).join("");
  if (h.length === 6 || h.length === 8) return h;
  return null;
}

/** Grey (128, 128, 128) for anything that is not a hex colour of 3, 4, 6 or 8 digits. */
export function hexToRgb(hex: string): Rgb {
  let h = String(hex ?? "").replace(/^#/, "");
  if (h.length === 4) h = h.slice(0, 3);
  if (h.length === 8) h = h.slice(0, 6);
  if (h.length === 3) h = [...h].map((c) => c + c).join("");
  if (!/^[0-9a-f]{6}$/i.test(h)) return { r: 128, g: 128, b: 128 };
  return { r: parseInt(h.slice(0, 2), 16), g: parseInt(h.slice(2, 4), 16), b: parseInt(h.slice(4, 6), 16) };
}

const hex2 = (n: number) =>
  Math.round(clamp(n, 0, 255))
    .toString(16)
    .padStart(2, "0");

export function rgbToHex({ r, g, b }: Rgb): string {
  return `#${hex2(r)}${hex2(g)}${hex2(b)}`;
}

interface ParsedColor extends Rgb {
  a: number;
}

const RGB_PART = /^(?:\d{1,3}|0?\.\d+|1\.0*)$/;

/** Hex of 3, 4, 6 or 8 digits, or rgb()/rgba() with whole numbers up to 255 or fractions up to 1. */
function parseColor(text: string): ParsedColor | null {
  const t = text.trim().toLowerCase();
  if (t.startsWith("#")) {
    const d = hexDigits(t);
    if (!d || t.length === 5) return null;
    const a = d.length === 8 ? parseInt(d.slice(6, 8), 16) / 255 : 1;
    return { r: parseInt(d.slice(0, 2), 16), g: parseInt(d.slice(2, 4), 16), b: parseInt(d.slice(4, 6), 16), a };
  }
  const m = /^rgba?\((.*)\)$/.exec(t);
  if (!m) return null;
  const parts = m[1]!.split(/[\s,/]+/).filter(Boolean);
  if (parts.length < 3 || !parts.every((p) => RGB_PART.test(p))) return null;
  const nums = parts.map(Number);
  if (nums.some((n) => n > 255)) return null;
  const a = parts.length >= 4 ? nums[3]! : 1;
  if (a > 1) return null;
  return { r: nums[0]!, g: nums[1]!, b: nums[2]!, a };
}

/** A comparison key: equal for the same colour written as hex or rgb(), else the text without spaces. */
export function normalizeColorKey(value: string): string {
  const t = String(value ?? "")
    .toLowerCase()
    .trim()
    .replace(/\s+/g, " ");
  const c = parseColor(t);
  if (!c) return t.replace(/\s/g, "");
  return [c.r, c.g, c.b, round3(c.a)].join(",");
}

/** The colour at the given opacity percentage; a colour that does not parse comes back unchanged. */
export function withAlphaPercent(color: string, percent: number): string {
  const c = parseColor(color);
  if (!c) return color;
  const p = clamp(Number.isFinite(percent) ? percent : 100, 0, 100);
  if (p >= 100) return `rgb(${c.r}, ${c.g}, ${c.b})`;
  return `rgba(${c.r}, ${c.g}, ${c.b}, ${round3(p / 100)})`;
}

/** The colour's alpha × 100, rounded; null when it does not parse. */
export function alphaPercent(color: string): number | null {
  const c = parseColor(color);
  return c ? Math.round(c.a * 100) : null;
}

/** "r,g,b" of the colour, or null when it does not parse. */
export function rgbTriple(color: string): string | null {
  const c = parseColor(color);
  return c ? `${Math.round(c.r)},${Math.round(c.g)},${Math.round(c.b)}` : null;
}

/** "#rrggbb" for hex forms and rgb()/rgba() (channels clamped), else null. */
export function toHexColor(value: string): string | null {
  const t = String(value ?? "")
    .trim()
    .toLowerCase();
  if (t.startsWith("#")) {
    const d = hexDigits(t);
    return d ? `#${d.slice(0, 6)}` : null;
  }
  const m = /^rgba?\((.*)\)$/.exec(t);
  if (!m) return null;
  const nums = m[1]!
    .split(/[\s,/]+/)
    .filter(Boolean)
    .slice(0, 3)
    .map(Number);
  if (nums.length < 3 || nums.some((n) => !Number.isFinite(n))) return null;
  return rgbToHex({ r: nums[0]!, g: nums[1]!, b: nums[2]! });
}

/** `rgba(r,g,b,a)` without spaces, the form the palette's transparent entries use. */
export function rgbaCompact(hex: string, alpha: number): string {
  const { r, g, b } = hexToRgb(hex);
  return `rgba(${r},${g},${b},${alpha})`;
}

// sRGB transfer curve and the OKLab matrices.
const toLinear = (c: number) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
const fromLinear = (c: number) => (c <= 0.0031308 ? 12.92 * c : 1.055 * c ** (1 / 2.4) - 0.055);

export function linearRgb(hex: string): [number, number, number] {
  const { r, g, b } = hexToRgb(hex);
  return [toLinear(r / 255), toLinear(g / 255), toLinear(b / 255)];
}

function linearToOklab(r: number, g: number, b: number): [number, number, number] {
  const l = Math.cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const m = Math.cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const s = Math.cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return [
    0.2104542553 * l + 0.793617785 * m - 0.0040720468 * s,
    1.9779984951 * l - 2.428592205 * m + 0.4505937099 * s,
    0.0259040371 * l + 0.7827717662 * m - 0.808675766 * s,
  ];
}

function oklabToLinear(L: number, a: number, b: number): [number, number, number] {
  const l = (L + 0.3963377774 * a + 0.2158037573 * b) ** 3;
  const m = (L - 0.1055613458 * a - 0.0638541728 * b) ** 3;
  const s = (L - 0.0894841775 * a - 1.291485548 * b) ** 3;
  return [
    4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
    -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
    -0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s,
  ];
}

export function hexToOklch(hex: string): Oklch {
  const [L, a, b] = linearToOklab(...linearRgb(hex));
  const C = Math.sqrt(a * a + b * b);
  let H = (Math.atan2(b, a) * 180) / Math.PI;
  if (H < 0) H += 360;
  return { L, C, H };
}

const GAMUT_LO = -0.003;
const GAMUT_HI = 1.003;

/** Lowers the chroma by 7 % at a time (at most 80 times) until the colour fits sRGB, then clamps. */
export function oklchToHex(L: number, C: number, H: number): string {
  const rad = (H * Math.PI) / 180;
  let chroma = Math.max(0, C);
  let rgb = oklabToLinear(L, chroma * Math.cos(rad), chroma * Math.sin(rad));
  for (let i = 0; i < 80 && !rgb.every((c) => c >= GAMUT_LO && c <= GAMUT_HI); i++) {
    chroma *= 0.93;
    rgb = oklabToLinear(L, chroma * Math.cos(rad), chroma * Math.sin(rad));
  }
  const [r, g, b] = rgb.map((c) => fromLinear(clamp(c, 0, 1)) * 255);
  return rgbToHex({ r: r!, g: g!, b: b! });
}

/** Tone names with their OKLab lightness, from the lightest to the darkest. */
export const TONE_STOPS: ReadonlyArray<readonly [number, number]> = [
  [25, 0.985],
  [50, 0.97],
  [100, 0.9],
  [200, 0.82],
  [300, 0.73],
  [400, 0.64],
  [500, 0.56],
  [600, 0.48],
  [700, 0.4],
  [800, 0.32],
  [900, 0.24],
  [950, 0.17],
  [975, 0.12],
];

export type ToneScale = Record<number, string>;

/** 13 tones of one hue; chroma peaks near the seed's own lightness. */
export function toneScale(hue: number, chroma: number, lightness = 0.56): ToneScale {
  const peak = clamp(lightness * 0.55 + 0.22, 0.36, 0.64);
  const out: ToneScale = {};
  for (const [tone, L] of TONE_STOPS) {
    const w = 0.18 + 0.8 * Math.exp(-2 * ((L - peak) / 0.82 / 0.44) ** 2);
    out[tone] = oklchToHex(L, chroma * w, hue);
  }
  return out;
}

/** A near-grey scale tinted by the hue; the middle tones a little more. */
export function neutralScale(hue: number, chroma: number): ToneScale {
  const c = Math.min(0.015, chroma * 0.07);
  const out: ToneScale = {};
  for (const [tone, L] of TONE_STOPS) out[tone] = oklchToHex(L, tone >= 300 && tone <= 700 ? c * 1.15 : c * 0.8, hue);
  return out;
}

export function randomThemeColor(random: () => number = Math.random): string {
  return oklchToHex(0.55 + random() * 0.17, 0.11 + random() * 0.06, random() * 360);
}
