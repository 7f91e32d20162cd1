// The diagram library, loaded once on first use and shared with the exports.
// Diagrams come from any file the user opens, into a page that can call the
// program's native commands: mermaid runs at its strict security level (no
// click callbacks, no scripts in labels) and every SVG it produces is
// sanitised before it reaches the page.
import DOMPurify from "dompurify";
import type { Mermaid } from "mermaid";

const BASE_CONFIG = {
  startOnLoad: false,
  theme: "default",
  securityLevel: "strict",
  fontFamily: "inherit",
  suppressErrorRendering: true,
} as const;

let loading: Promise<Mermaid> | null = null;

export function loadDiagramLibrary(): Promise<Mermaid> {
  loading ??= import("mermaid").then(
    (module) => {
      const mermaid = module.default;
      mermaid.initialize({ ...BASE_CONFIG });
      return mermaid;
    },
    (error) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

// SVG with the HTML labels mermaid puts in foreignObject; no script, no
// event handler attributes, no javascript: addresses, no animation that
// could set either.
const SANITIZE = {
  USE_PROFILES: { svg: true, svgFilters: true, html: true },
  ADD_TAGS: ["foreignObject"],
  HTML_INTEGRATION_POINTS: { foreignobject: true },
  FORBID_TAGS: [
    "script",
    "set",
    "animate",
    "animateMotion",
    "animateTransform",
    "iframe",
    "object",
    "embed",
    "form",
    "base",
    "meta",
    "link",
  ],
  FORBID_ATTR: ["formaction", "action"],
};

/** The diagram's SVG element, sanitised; null when nothing of it is left. */
export function sanitizeDiagramSvg(svg: string): SVGSVGElement | null {
  const fragment = DOMPurify.sanitize(svg, { ...SANITIZE, RETURN_DOM_FRAGMENT: true }) as DocumentFragment;
  const element = fragment.firstElementChild;
  return element && element.tagName.toLowerCase() === "svg" ? (element as unknown as SVGSVGElement) : null;
}

function editorFont(): string | null {
  const el = document.querySelector('[data-editor="ravloMDEditor"]') ?? document.querySelector(".ProseMirror");
  const family = el ? getComputedStyle(el).fontFamily : "";
  return family || null;
}

let counter = 0;

/** A fresh render id: "mermaid-<n>-<ms>", or with "preview" for the edit panel. */
export function nextDiagramId(preview = false): string {
  counter += 1;
  return `${preview ? "mermaid-preview" : "mermaid"}-${counter}-${Date.now()}`;
}

export interface RenderedDiagram {
  svg: string;
  element: SVGSVGElement;
}

/** Renders a source; rejects with the library's error (syntax errors included). */
export async function renderDiagram(id: string, source: string): Promise<RenderedDiagram> {
  const mermaid = await loadDiagramLibrary();
  const font = editorFont();
  if (font) mermaid.initialize({ ...BASE_CONFIG, fontFamily: font });
  try {
    const { svg } = await mermaid.render(id, source);
    const element = sanitizeDiagramSvg(svg);
    if (!element) throw new Error("empty diagram");
    return { svg: element.outerHTML, element };
  } finally {
    // The library's scratch element stays behind after an error.
    document.getElementById(`d${id}`)?.remove();
    document.getElementById(id)?.remove();
  }
}

/** The library's message of a render failure, for showing as text. */
export function diagramErrorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (error && typeof error === "object" && "str" in error) return String((error as { str: unknown }).str);
  return String(error);
}
