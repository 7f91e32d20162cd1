// The palette of a content theme: 125 colour variables derived from one theme
// colour and its optional seeds. Templates refer to them as var(--c-<id>).
import { translate } from "../i18n";
import { hexToOklch, neutralScale, rgbaCompact, TONE_STOPS, toneScale, type ToneScale } from "./color";

export type CalloutType = "note" | "tip" | "important" | "warning" | "caution";

export const CALLOUT_TYPES: readonly CalloutType[] = ["note", "tip", "important", "warning", "caution"];

export const CALLOUT_DEFAULT_SEEDS: Readonly<Record<CalloutType, string>> = Object.freeze({
  note: "#3b82f6",
  tip: "#10b981",
  important: "#8b5cf6",
  warning: "#f59e0b",
  caution: "#ef4444",
});

export const DEFAULT_PRIMARY_COLOR = "#2bae85";

export interface PaletteEntry {
  id: string;
  name: string;
  value: string;
}

export interface PaletteSeeds {
  primaryColor: string;
  accentSeed?: string | null;
  neutralSeed?: string | null;
  alphaSeed?: string | null;
  calloutSeeds?: Partial<Record<CalloutType, string>>;
}

const ALPHA_STEPS = [0.02, 0.04, 0.06, 0.08, 0.15, 0.25, 0.45, 0.65, 0.88, 0.93];
const TEXT_STEPS = [0.93, 0.88, 0.65, 0.45, 0.25];
const FILL_STEPS = [0.15, 0.08, 0.06, 0.04, 0.02];

const scaleOf = (hex: string): ToneScale => {
  const { L, C, H } = hexToOklch(hex);
  return toneScale(H, C, L);
};

/** The palette of a theme colour, in the order its variables are written. */
export function buildPalette(
  seeds: PaletteSeeds,
  label: (key: string) => string = (key) => translate(key),
): PaletteEntry[] {
  const { L, C, H } = hexToOklch(seeds.primaryColor);
  const primary = toneScale(H, C, L);
  const accent = seeds.accentSeed ? scaleOf(seeds.accentSeed) : toneScale((H + 180) % 360, C, L);
  const neutral = seeds.neutralSeed ? scaleOf(seeds.neutralSeed) : neutralScale(H, C);
  const out: PaletteEntry[] = [];
  const tones = (prefix: string, scale: ToneScale) => {
    for (const [tone] of TONE_STOPS) out.push({ id: `${prefix}-${tone}`, name: String(tone), value: scale[tone]! });
  };
  tones("primary", primary);
  out.push({ id: "alpha-0", name: label("custom-theme:palette.fixedWhite"), value: "#ffffff" });
  const alphaBase = seeds.alphaSeed ?? seeds.primaryColor;
  ALPHA_STEPS.forEach((a, i) =>
    out.push({
      id: `alpha-${i + 1}`,
      name: `${i + 1}${label("custom-theme:palette.suffixAlpha")}`,
      value: rgbaCompact(alphaBase, a),
    }),
  );
  tones("neutral", neutral);
  tones("accent", accent);
  TEXT_STEPS.forEach((a, i) =>
    out.push({
      id: `text-${i + 1}`,
      name: `${i + 1}${label("custom-theme:palette.suffixText")}`,
      value: rgbaCompact(neutral[900]!, a),
    }),
  );
  FILL_STEPS.forEach((a, i) =>
    out.push({
      id: `fill-${i + 1}`,
      name: `${i + 1}${label("custom-theme:palette.suffixFill")}`,
      value: rgbaCompact(neutral[900]!, a),
    }),
  );
  for (const type of CALLOUT_TYPES) tones(type, scaleOf(seeds.calloutSeeds?.[type] ?? CALLOUT_DEFAULT_SEEDS[type]));
  return out;
}

const SCALE_PREFIXES = ["primary", "neutral", "accent", ...CALLOUT_TYPES];

/**
 * The editor's colours in dark mode: every tone scale read from its other end
 * (50 takes 950's colour, 700 takes 300's, 500 stays), and the text and fill
 * colours drawn from the light end of the neutral scale at the same strengths,
 * so the document reads light on the dark page. Scoped to the editor's root
 * while it does not carry `data-light-palette` (the inline-style copy reads the
 * light colours); exports keep their own dark sheet and never take this rule.
 */
export function darkPaletteCss(palette: readonly PaletteEntry[]): string {
  const value = new Map(palette.map((e) => [e.id, e.value]));
  const lines: string[] = [];
  for (const prefix of SCALE_PREFIXES)
    for (const [tone] of TONE_STOPS) {
      const mirrored = value.get(`${prefix}-${1000 - tone}`);
      if (value.has(`${prefix}-${tone}`) && mirrored) lines.push(`  --c-${prefix}-${tone}: ${mirrored};`);
    }
  const light = value.get("neutral-50");
  if (light) {
    TEXT_STEPS.forEach((a, i) => lines.push(`  --c-text-${i + 1}: ${rgbaCompact(light, a)};`));
    FILL_STEPS.forEach((a, i) => lines.push(`  --c-fill-${i + 1}: ${rgbaCompact(light, a)};`));
  }
  if (!lines.length) return "";
  return `html[data-ui-theme="dark"] [data-editor="ravloMDEditor"]:not([data-light-palette]) {\n${lines.join("\n")}\n}\n`;
}

/** The palette as variables on the root element. */
export function paletteCss(palette: readonly PaletteEntry[]): string {
  return `:root {\n${palette.map((e) => `  --c-${e.id}: ${e.value};`).join("\n")}\n}\n`;
}
