// @vitest-environment jsdom
// Materialisation renders every diagram and formula of the document, also
// those far below the first screen, although the hidden session never comes
// near the view: here an intersection observer that never reports anything.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import "../editor/testing/testSession";

class SilentObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
}

const SVG_NS = "http://www.w3.org/2000/svg";
const svgHolding = (text: string) => {
  const svg = document.createElementNS(SVG_NS, "svg") as SVGSVGElement;
  const label = document.createElementNS(SVG_NS, "text");
  label.textContent = text;
  svg.appendChild(label);
  return svg;
};

vi.mock("../editor/diagram/library", async (original) => ({
  ...(await original<typeof import("../editor/diagram/library")>()),
  renderDiagram: async (_id: string, source: string) => {
    await new Promise((resolve) => setTimeout(resolve, 5));
    if (source.includes("broken")) throw new Error("Parse error on line 1");
    const element = svgHolding(`diagram:${source.split("\n")[1]?.trim()}`);
    return { svg: element.outerHTML, element };
  },
}));

vi.mock("../editor/math/library", async (original) => {
  const real = await original<typeof import("../editor/math/library")>();
  const library = {
    tex2svg: (tex: string) => {
      const out = document.createElement("mjx-container");
      if (tex.includes("\\undefinedmacro")) out.innerHTML = "<mjx-merror>Undefined control sequence</mjx-merror>";
      else out.appendChild(svgHolding("formula"));
      return out;
    },
  };
  return { ...real, mathLibrary: () => null, loadMathLibrary: async () => library };
});

import { initI18n } from "../i18n";
import { materializeMarkdown } from "./materialize";

const FILLER = Array.from({ length: 150 }, (_, i) => `Paragraph ${i + 1}.`).join("\n\n");
const FIXTURE = [
  "# Rich blocks",
  "",
  "```mermaid\ngraph TD\n  top-->one\n```",
  "",
  "Inline $x^3$ and a display formula:",
  "",
  "$$\n\\frac{1}{2}\n$$",
  "",
  "A claim[^1].",
  "",
  "- [x] done",
  "- [ ] open",
  "",
  FILLER,
  "",
  "```mermaid\ngraph LR\n  far-->below\n```",
  "",
  "$$\ny^2\n$$",
  "",
  "[^1]: The note text.",
  "",
].join("\n");

describe("materialising rich blocks the view never comes near", () => {
  beforeAll(async () => {
    vi.stubGlobal("IntersectionObserver", SilentObserver);
    // A failed block is told in a notice, which the interface language draws.
    await initI18n();
  });
  afterAll(() => vi.unstubAllGlobals());

  it("renders every diagram and formula, the far ones too, before copying", async () => {
    const doc = (await materializeMarkdown(FIXTURE))!;
    const body = new DOMParser().parseFromString(doc.content.bodyHtml, "text/html").body;
    const diagrams = [...body.querySelectorAll('[data-editor="mermaid"]')];
    expect(diagrams.map((d) => d.querySelector("svg text")?.textContent)).toEqual([
      "diagram:top-->one",
      "diagram:far-->below",
    ]);
    const formulas = [...body.querySelectorAll('[data-editor="math-inline"], [data-editor="math-block"]')];
    expect(formulas.length).toBe(3);
    for (const f of formulas) expect(f.querySelector("svg")).not.toBeNull();
    expect(body.textContent).not.toMatch(/x\^3|\\frac|y\^2/);
    expect(doc.failures).toEqual([]);
    // The notes and the check boxes are content of the export.
    expect(body.querySelector('[data-editor="footnote-desc"] .footnote-content')?.textContent).toBe("The note text.");
    const boxes = [...body.querySelectorAll("li .task-list-icon svg")];
    expect(boxes.map((b) => b.querySelector("path") !== null)).toEqual([true, false]);
  });

  it("exports a block that fails as its source in a code block, and says so", async () => {
    const doc = (await materializeMarkdown(
      ["```mermaid\nbroken graph\n```", "", "Text $\\undefinedmacro$.", "", FILLER, "", "$$\nz\n$$", ""].join("\n"),
    ))!;
    const body = new DOMParser().parseFromString(doc.content.bodyHtml, "text/html").body;
    expect(doc.failures.map((f) => [f.kind, f.source])).toEqual([
      ["diagram", "broken graph"],
      ["formula", "\\undefinedmacro"],
    ]);
    expect(body.querySelector('pre[data-render-failed="diagram"] > code')?.textContent).toBe("broken graph");
    expect(body.querySelector("p > code")?.textContent).toBe("\\undefinedmacro");
    expect(body.querySelector('[data-editor="mermaid"]')).toBeNull();
    expect(body.querySelector('[data-editor="math-block"] svg')).not.toBeNull();
  });
});
