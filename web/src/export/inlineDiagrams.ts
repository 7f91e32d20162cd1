// Diagrams for style-less targets: each diagram shown in the editor is
// rendered again without HTML labels and its SVG rewritten so that it needs
// no style sheet (presentation attributes instead of CSS, text instead of
// foreign objects, no ids, classes or references). The editor's own SVGs
// come back afterwards.
import type { EditorView } from "prosemirror-view";
import { scopedLog } from "../base/logger";
const log = scopedLog("inlineDiagrams");

const SHAPES = "svg, path, rect, circle, ellipse, polygon, polyline, line, text, tspan, image, use, stop";
const PRESENTATION = [
  "fill",
  "stroke",
  "stroke-width",
  "stroke-dasharray",
  "stroke-linecap",
  "stroke-linejoin",
  "opacity",
  "fill-opacity",
  "stroke-opacity",
  "font-size",
  "font-weight",
  "text-anchor",
  "dominant-baseline",
  "letter-spacing",
];
const REMOVED = "style, defs, marker, filter, clipPath, mask, symbol, linearGradient, radialGradient";

function diagramSources(view: EditorView): string[] {
  const out: string[] = [];
  view.state.doc.descendants((node) => {
    if (node.type.name === "mermaid") out.push(String(node.attrs.code ?? ""));
  });
  return out;
}

/** The SVG rewritten for use without style sheets (it must be in the document, so its styles compute). */
export function flattenSvg(svg: SVGSVGElement): void {
  const view = svg.ownerDocument.defaultView!;
  for (const el of [svg, ...Array.from(svg.querySelectorAll(SHAPES))]) {
    const style = view.getComputedStyle(el);
    for (const name of PRESENTATION) {
      const value = style.getPropertyValue(name);
      if (value) el.setAttribute(name, value);
    }
  }
  for (const el of Array.from(svg.querySelectorAll("path, line, polyline, polygon")))
    for (const name of ["marker-start", "marker-mid", "marker-end"]) el.removeAttribute(name);
  for (const fo of Array.from(svg.querySelectorAll("foreignObject"))) {
    const label = (fo.textContent ?? "").trim();
    if (!label) {
      fo.remove();
      continue;
    }
    const first = fo.firstElementChild;
    const firstStyle = first ? view.getComputedStyle(first) : null;
    const text = svg.ownerDocument.createElementNS("http://www.w3.org/2000/svg", "text");
    const x = Number(fo.getAttribute("x") ?? 0) + 4;
    const y = Number(fo.getAttribute("y") ?? 0) + Number(fo.getAttribute("height") ?? 0) / 2;
    text.setAttribute("x", String(x));
    text.setAttribute("y", String(y));
    text.setAttribute("dominant-baseline", "central");
    text.setAttribute("font-size", firstStyle?.fontSize || "16px");
    const fill = firstStyle?.getPropertyValue("fill");
    text.setAttribute("fill", fill && fill !== "none" ? fill : firstStyle?.color || "#333");
    text.textContent = label;
    fo.replaceWith(text);
  }
  // Blanks the HTML serialisation would collapse (a label's words start with
  // one) become no-break spaces: the engine writes a collapsible blank to the
  // clipboard as an HTML span, which ends the SVG where it is pasted.
  const walker = svg.ownerDocument.createTreeWalker(svg, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode())
    if (node.parentElement?.closest("text")) node.nodeValue = (node.nodeValue ?? "").replace(/^ | $| (?= )/g, "\u00a0");
  for (const el of Array.from(svg.querySelectorAll(REMOVED))) el.remove();
  for (const el of [svg, ...Array.from(svg.querySelectorAll("*"))]) {
    for (const attr of Array.from(el.attributes)) {
      const name = attr.name.toLowerCase();
      if (
        name === "id" ||
        name === "class" ||
        name.startsWith("data-") ||
        name.startsWith("on") ||
        /url\(#/.test(attr.value)
      )
        el.removeAttribute(attr.name);
    }
  }
}

/** Renders the editor's diagrams again for extraction; answers how to put the editor's SVGs back. */
export async function rerenderDiagrams(view: EditorView, root: HTMLElement): Promise<() => void> {
  const elements = Array.from(root.querySelectorAll<HTMLElement>('[data-editor="mermaid"]'));
  if (!elements.some((el) => el.querySelector("svg"))) return () => undefined;
  const sources = diagramSources(view);
  const restore: Array<() => void> = [];
  let mermaid: typeof import("mermaid").default;
  try {
    mermaid = (await import("mermaid")).default;
  } catch (error) {
    log.warn("图表引擎加载失败，保留编辑器里的图:", error);
    return () => undefined;
  }
  const font = getComputedStyle(root).fontFamily || "inherit";
  const box = document.createElement("div");
  box.setAttribute(
    "style",
    "position:absolute;left:-99999px;top:0;width:1px;height:1px;overflow:hidden;visibility:hidden;",
  );
  document.body.appendChild(box);
  try {
    mermaid.initialize({
      startOnLoad: false,
      theme: "default",
      securityLevel: "loose",
      fontFamily: font,
      suppressErrorRendering: true,
      htmlLabels: false,
      flowchart: { htmlLabels: false },
    });
    for (let i = 0; i < elements.length; i++) {
      const source = sources[i]?.trim();
      const el = elements[i]!;
      const old = el.querySelector("svg");
      if (!source || !old) continue;
      try {
        const id = `inline-diagram-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
        const { svg } = await mermaid.render(id, source, box);
        const holder = document.createElement("div");
        holder.innerHTML = svg;
        const fresh = holder.querySelector("svg");
        if (!fresh) throw new Error("[inlineDiagrams] mermaid 渲染产物无 <svg>");
        box.appendChild(fresh);
        flattenSvg(fresh as SVGSVGElement);
        const style = old.getAttribute("style");
        if (style !== null) fresh.setAttribute("style", style);
        old.replaceWith(fresh);
        restore.push(() => fresh.replaceWith(old));
      } catch (error) {
        log.warn("图表重绘失败，保留编辑器里的图:", error);
      }
    }
  } finally {
    box.remove();
    try {
      mermaid.initialize({ startOnLoad: false, htmlLabels: true, flowchart: { htmlLabels: true } });
    } catch {
      // The editor's own rendering sets its options again when it renders.
    }
  }
  return () => {
    for (const undo of restore.reverse()) undo();
  };
}
