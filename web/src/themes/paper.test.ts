import { describe, expect, it } from "vitest";
import {
  hexToOklch,
  hexToRgb,
  isHexColor,
  neutralScale,
  normalizeColorKey,
  oklchToHex,
  toHexColor,
  toneScale,
  withAlphaPercent,
} from "./color";
import {
  DEFAULT_DARK_PAPER,
  GRID_DEFAULTS,
  GRID_PRESETS,
  gridBackgroundKey,
  gridCellSize,
  gridLayers,
  pageBackgroundDeclarations,
  pageBackgroundKey,
  paperBackgroundCss,
  sanitizeGridBackground,
  sanitizePageBackground,
  solidGridFallback,
} from "./paper";

describe("colour helpers", () => {
  it.each<[string, number, string]>([
    ["#fbf7ef", 10, "rgba(251, 247, 239, 0.1)"],
    ["#fbf7ef", 100, "rgb(251, 247, 239)"],
    ["rgba(1, 2, 3, 0.5)", 150, "rgb(1, 2, 3)"],
    ["red", 50, "red"],
  ])("withAlphaPercent(%s, %d)", (color, percent, expected) => {
    expect(withAlphaPercent(color, percent)).toBe(expected);
  });

  it("compares colours written in different forms", () => {
    expect(normalizeColorKey("#FFF")).toBe(normalizeColorKey("rgb(255, 255, 255)"));
    expect(normalizeColorKey("#ffffff80")).toBe("255,255,255,0.502");
    expect(normalizeColorKey(" Var(--X ) ")).toBe("var(--x)");
    expect(normalizeColorKey("rgb(256, 0, 0)")).toBe("rgb(256,0,0)");
  });

  it("parses hex and rgb forms, falling back to grey or null", () => {
    expect(hexToRgb("#abc")).toEqual({ r: 170, g: 187, b: 204 });
    expect(hexToRgb("#11223344")).toEqual({ r: 17, g: 34, b: 51 });
    expect(hexToRgb("nope")).toEqual({ r: 128, g: 128, b: 128 });
    expect(toHexColor("rgba(300, -4, 16, 0.2)")).toBe("#ff0010");
    expect(toHexColor("#ABCD")).toBe("#aabbcc");
    expect(toHexColor("blue")).toBeNull();
    expect([isHexColor("#abc"), isHexColor("#aabbcc"), isHexColor("#aabbccdd"), isHexColor("red")]).toEqual([
      true,
      true,
      false,
      false,
    ]);
  });

  it("round-trips through OKLCH and maps out-of-gamut colours back in", () => {
    const { L, C, H } = hexToOklch("#2bae85");
    expect(oklchToHex(L, C, H)).toBe("#2bae85");
    expect(oklchToHex(0.7, 0.5, 30)).toMatch(/^#[0-9a-f]{6}$/);
    expect(oklchToHex(1.2, 0, 0)).toBe("#ffffff");
  });

  it("builds 13-tone scales from light to dark", () => {
    const scale = toneScale(160, 0.12, 0.65);
    expect(Object.keys(scale).map(Number)).toEqual([25, 50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 950, 975]);
    expect(hexToOklch(scale[25]!).L).toBeGreaterThan(hexToOklch(scale[975]!).L);
    const neutral = neutralScale(160, 0.12);
    expect(hexToOklch(neutral[500]!).C).toBeLessThan(0.02);
  });
});

describe("grid", () => {
  it("sanitising clamps numbers and keeps only known words", () => {
    expect(sanitizeGridBackground({ cell: 300, lineStyle: "wavy" })).toEqual({ cell: 200 });
    expect(
      sanitizeGridBackground({
        cell: "2",
        lineWidth: 20,
        majorEvery: 7.6,
        lineOpacity: -3,
        pattern: "dot",
        hideInDark: "yes",
        lineColor: "  #abc  ",
      }),
    ).toEqual({ pattern: "dot", cell: 4, lineWidth: 8, majorEvery: 8, lineOpacity: 0, lineColor: "#abc" });
    expect(sanitizeGridBackground({ lineColor: "x".repeat(65) })).toBeNull();
    expect(sanitizeGridBackground([1])).toBeNull();
  });

  it("major lines need every second line at least, and come before the minor ones", () => {
    const minorOnly = gridLayers({ ...GRID_DEFAULTS, majorEvery: 1 }, 26, "light");
    expect(minorOnly).toHaveLength(2);
    const graph = { ...GRID_DEFAULTS, ...GRID_PRESETS.find((p) => p.id === "graph")!.patch };
    const layers = gridLayers(graph, 26, "light");
    expect(layers).toHaveLength(4);
    expect(layers[0]!.size).toBe("130px 130px");
    expect(layers[0]!.image).toBe("linear-gradient(to right, rgba(0, 0, 0, 0.2) 1.5px, transparent 1.5px)");
    expect(layers[2]!.image).toBe("linear-gradient(to right, rgba(0, 0, 0, 0.05) 1px, transparent 1px)");
  });

  it("draws dots, diagonals and ruled lines in their own forms", () => {
    expect(gridLayers({ pattern: "dot", lineWidth: 1, lineOpacity: 16 }, 20, "dark")[0]!.image).toBe(
      "radial-gradient(circle at 10px 10px, rgba(255, 255, 255, 0.16) 1px, transparent 1.6px)",
    );
    expect(gridLayers({ pattern: "diamond", lineWidth: 1 }, 10, "light").map((l) => l.size)).toEqual([
      "14.14px 14.14px",
      "14.14px 14.14px",
    ]);
    expect(
      gridLayers(
        { pattern: "ruled", lineStyle: "dashed", lineWidth: 1, lineColor: "#ff0000", lineOpacity: 50 },
        20,
        "light",
      )[0]!.image,
    ).toBe(
      "conic-gradient(from 0deg at 5px 19px, transparent 0deg 180deg, rgba(255, 0, 0, 0.5) 180deg 270deg, transparent 270deg 360deg)",
    );
  });

  it("aligns the cell to the content's line height, clamped", () => {
    expect(gridCellSize({ alignToLineHeight: true, cell: 40 }, { fontSize: 16, lineHeight: 1.75 })).toBe(28);
    expect(gridCellSize({ alignToLineHeight: true }, { fontSize: "16px", lineHeight: "300px" })).toBe(200);
    expect(gridCellSize({ alignToLineHeight: true, cell: 40 }, { fontSize: 16 })).toBe(26);
    expect(gridCellSize({ cell: 40 }, { fontSize: 16, lineHeight: 2 })).toBe(40);
  });

  it("identity keys ignore what the pattern does not draw", () => {
    expect(gridBackgroundKey({ pattern: "dot", lineStyle: "dashed", majorWidth: 5 })).toBe(
      gridBackgroundKey({ pattern: "dot" }),
    );
    expect(gridBackgroundKey({ majorEvery: 3, majorWidth: 5 })).not.toBe(gridBackgroundKey({ majorEvery: 3 }));
    expect(gridBackgroundKey(null)).toBe("");
  });
});

describe("paper", () => {
  it("draws the grid under the paper's gradient and image, with the layer lists in step", () => {
    const decl = pageBackgroundDeclarations(
      {
        backgroundColor: "#fff",
        backgroundImage: "https://x/a.png",
        backgroundSize: "cover",
        backgroundBlendMode: "multiply",
      },
      { pattern: "columns", lineWidth: 1, lineOpacity: 10 },
      { mode: "light" },
    );
    expect(decl.split("; ")).toEqual([
      'background-image: linear-gradient(to right, rgba(0, 0, 0, 0.1) 1px, transparent 1px), url("https://x/a.png")',
      "background-color: #fff",
      "background-size: 26px 26px, cover",
      "background-position: 0 0, 0% 0%",
      "background-repeat: repeat, repeat",
      "background-origin: content-box, padding-box",
      "background-attachment: local, scroll",
      "background-blend-mode: multiply",
    ]);
  });

  it("hides a grid in dark mode when asked; a paper without layers writes only its colour", () => {
    expect(
      pageBackgroundDeclarations(DEFAULT_DARK_PAPER, { ...GRID_DEFAULTS, hideInDark: true }, { mode: "dark" }),
    ).toBe("background-color: rgba(30, 30, 30, 0.1)");
  });

  it("skips paper values that would leave their declaration", () => {
    expect(
      pageBackgroundDeclarations(
        { backgroundColor: "red; } body { display: none", backgroundImage: "url(javascript:x)" },
        null,
        { mode: "light" },
      ),
    ).toBe("");
  });

  it("dark rule always sets an image; a dashed grid adds a feature query with the dashed lines", () => {
    const css = paperBackgroundCss(null, { backgroundColor: "#111" }, { pattern: "ruled", lineStyle: "dashed" });
    const [rules, query] = css.split(/\n(?=@supports)/);
    const [lightRule, darkRule] = rules!.split("\n");
    expect(lightRule).toContain("linear-gradient(to top");
    expect(darkRule).toMatch(
      /^html\[data-ui-theme='dark'\] \[data-page="ravloMDPage"\] \{ background-image: linear-gradient/,
    );
    expect(query).toMatch(
      /^@supports \(background-image: conic-gradient\(red, red\)\) \{\n\[data-page="ravloMDPage"\] \{ background-image: conic-gradient/,
    );
    expect(paperBackgroundCss(null, { backgroundColor: "#111" }, null)).toBe(
      "html[data-ui-theme='dark'] [data-page=\"ravloMDPage\"] { background-color: #111; background-image: none }",
    );
    expect(solidGridFallback({ lineStyle: "dashed" as const })).toEqual({ lineStyle: "solid" });
  });

  it("sanitises and keys papers by their set values", () => {
    expect(sanitizePageBackground({ backgroundColor: "", backgroundImage: "a.png", extra: 1 })).toEqual({
      backgroundImage: "a.png",
    });
    expect(sanitizePageBackground({ backgroundColor: "" })).toBeNull();
    expect(pageBackgroundKey({ backgroundColor: "#FFF", backgroundGradientColors: "red" })).toBe(
      "backgroundColor=255,255,255,1",
    );
    expect(pageBackgroundKey({ backgroundColor: "rgb(255,255,255)" })).toBe(
      pageBackgroundKey({ backgroundColor: "#fff" }),
    );
  });
});
