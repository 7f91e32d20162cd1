import { describe, expect, it } from "vitest";
import { buildPalette, darkPaletteCss } from "./palette";

const palette = buildPalette({ primaryColor: "#2bae85" }, (k) => k);
const valueOf = (id: string) => palette.find((e) => e.id === id)!.value;
const declared = (css: string) => new Map([...css.matchAll(/--c-([\w-]+): ([^;]+);/g)].map((m) => [m[1], m[2]]));

describe("the editor's dark-mode colours", () => {
  const dark = declared(darkPaletteCss(palette));

  it("reads every tone scale from its other end", () => {
    const cases: Array<[string, string]> = [
      ["primary-50", "primary-950"],
      ["primary-700", "primary-300"],
      ["primary-500", "primary-500"],
      ["note-50", "note-950"],
      ["neutral-25", "neutral-975"],
      ["caution-600", "caution-400"],
    ];
    for (const [id, from] of cases) expect(dark.get(id), id).toBe(valueOf(from));
  });

  it("draws text and fills from the light end of the neutral scale at the light palette's strengths", () => {
    const light = valueOf("neutral-50").replace("#", "");
    const [r, g, b] = [0, 2, 4].map((i) => parseInt(light.slice(i, i + 2), 16));
    expect(dark.get("text-2")).toBe(`rgba(${r},${g},${b},0.88)`);
    expect(dark.get("fill-1")).toBe(`rgba(${r},${g},${b},0.15)`);
    // The fixed white and the theme colour's transparencies stay as they are.
    expect(dark.has("alpha-0")).toBe(false);
    expect(dark.has("alpha-5")).toBe(false);
  });

  it("applies to the editor in dark mode only, and not while the light colours are asked for", () => {
    expect(darkPaletteCss(palette).split("{")[0].trim()).toBe(
      'html[data-ui-theme="dark"] [data-editor="ravloMDEditor"]:not([data-light-palette])',
    );
    expect(darkPaletteCss([])).toBe("");
  });
});
