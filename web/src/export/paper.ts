// The PDF export's page side: the materialised document on an A4 paper page
// with print rules, handed to the native `export_pdf`, which loads it in a
// hidden window and prints it. The paper carries no script and links
// nothing outside: formulas and diagrams are SVG already, images data URLs
// wherever they could be had, and every style sheet is inline.
import { invoke } from "../bridge/host";
import { pdfExportError } from "../bridge/commands";
import { desktopFilePort } from "../bridge/filePort";
import { fsGrant } from "../bridge/grantPort";
import { dialogStartPath } from "../documents/wiring";
import { escapeHtml, minifyCss, minifyHtml } from "./html";
import { materializeMarkdown, type ExportProgress, type MaterializedDocument } from "./materialize";
import { exportFileName } from "./names";

export type PaperBackground = "user" | "blank";

export interface PdfExportResult {
  name: string;
  path: string;
  loadTimedOut: boolean;
  /** How many diagrams or formulas did not render and stand as their source. */
  unrendered: number;
}

const ROOT = '[data-editor="ravloMDEditor"]';

export const PAPER_GEOMETRY_CSS = `
*,*::before,*::after{box-sizing:border-box}
html,body{margin:0;padding:0}
body{font-family:system-ui,-apple-system,"Segoe UI","PingFang SC","Microsoft YaHei",sans-serif;color:#1f2328;background:#fff}
.ravlomd-paper{max-width:210mm;min-height:297mm;margin:0 auto;padding:58px;background:#fff;
-webkit-box-decoration-break:clone;box-decoration-break:clone;overflow-wrap:anywhere;word-break:break-word}
`;

export const PAPER_BREAK_CSS = `
${ROOT} h1,${ROOT} h2,${ROOT} h3,${ROOT} h4,${ROOT} h5,${ROOT} h6{break-after:avoid}
${ROOT} tr{break-inside:avoid}
${ROOT} img,${ROOT} svg,${ROOT} canvas,${ROOT} video{break-inside:avoid}
${ROOT} img{max-width:100%;height:auto}
${ROOT} pre{white-space:pre-wrap;overflow:visible}
`;

export const BLANK_PAINT_CSS = `[data-page="ravloMDPage"],${ROOT}{background:none!important}`;

function styleElement(id: string, css: string): string {
  return `<style id="${id}">${minifyCss(css)}</style>`;
}

/** The paper document of a materialised document. */
export function paperHtml(doc: MaterializedDocument, background: PaperBackground = "user"): string {
  const { styles } = doc;
  const sheets = [
    styleElement("ravlomd-paper-geometry", PAPER_GEOMETRY_CSS),
    styleElement("ravlomd-palette", styles.lightPalette),
    styleElement("ravlomd-content-theme", styles.contentTheme),
    background === "user" && styles.pageBackground.trim() ? styleElement("ravlomd-page-bg", styles.pageBackground) : "",
    background === "blank" ? styleElement("ravlomd-blank-paint", BLANK_PAINT_CSS) : "",
    styleElement("ravlomd-highlight", styles.highlight),
    styles.mermaidCss ? styleElement("ravlomd-mermaid", styles.mermaidCss) : "",
    styleElement("ravlomd-content-semantics", styles.contentSemantics),
    styleElement("ravlomd-paper-break", PAPER_BREAK_CSS),
  ]
    .filter(Boolean)
    .join("\n");
  return minifyHtml(`<!doctype html>
<html lang="${escapeHtml(doc.lang)}">
<head>
<meta charset="utf-8">
<title>${escapeHtml(doc.title)}</title>
${sheets}
</head>
<body>
<div class="ravlomd-paper" data-page="ravloMDPage"><div data-editor="ravloMDEditor">${doc.content.bodyHtml}</div></div>
</body>
</html>`);
}

export interface PdfOptions {
  title?: string;
  background?: PaperBackground;
  baseDir?: string | null;
  isCancelled?(): boolean;
  onProgress?(progress: ExportProgress): void;
}

export interface PdfDeps {
  materialize: typeof materializeMarkdown;
  /** The save dialog; the answer is the chosen path, granted, or null. */
  pickPdfPath(suggestedName: string): Promise<string | null>;
  exportPdf(html: string, destPath: string): Promise<{ path: string; loadTimedOut: boolean }>;
}

const defaultDeps: PdfDeps = {
  materialize: materializeMarkdown,
  async pickPdfPath(suggestedName) {
    const path = await desktopFilePort().save({
      defaultPath: await dialogStartPath(suggestedName),
      filters: [{ name: "PDF", extensions: ["pdf"] }],
    });
    if (!path) return null;
    await fsGrant.grantFileScope(path);
    return path;
  },
  async exportPdf(html, destPath) {
    try {
      return await invoke<{ path: string; loadTimedOut: boolean }>("export_pdf", { html, destPath });
    } catch (reason) {
      throw pdfExportError(reason);
    }
  },
};

const lastSegment = (path: string) => path.split(/[\\/]/).pop() || path;

/**
 * Renders the paper, asks where to save it and has it printed; null when empty or cancelled. A refusal throws its message.
 * With a title from the caller the save dialog opens at once and the document renders behind it, so the user is not kept
 * waiting for the question; without one the name comes from the rendered document and the dialog follows the rendering.
 */
export async function exportPdfFromMarkdown(
  markdown: string,
  options: PdfOptions = {},
  deps: Partial<PdfDeps> = {},
): Promise<PdfExportResult | null> {
  const use = { ...defaultDeps, ...deps };
  if (!markdown.trim() || options.isCancelled?.()) return null;
  const title = options.title?.trim();
  // The question goes out before the rendering starts, whose first part (the parse) holds this thread.
  const picking = title ? use.pickPdfPath(exportFileName(title, ".pdf")) : null;
  const rendering = use.materialize(markdown, {
    title: options.title,
    onProgress: options.onProgress,
    baseDir: options.baseDir,
  });
  // A rendering that fails while the dialog is open is reported once both are done.
  rendering.catch(() => undefined);
  let dest: string | null = null;
  if (picking) {
    dest = await picking;
    // The rendering left behind finishes on its own and cleans up after itself.
    if (!dest) return null;
  }
  const doc = await rendering;
  if (!doc) return null;
  const html = paperHtml(doc, options.background ?? "user");
  options.onProgress?.(null);
  if (options.isCancelled?.()) return null;
  dest ??= await use.pickPdfPath(exportFileName(doc.title, ".pdf"));
  if (!dest) return null;
  const answer = await use.exportPdf(html, dest);
  return {
    name: lastSegment(answer.path),
    path: answer.path,
    loadTimedOut: answer.loadTimedOut === true,
    unrendered: doc.failures?.length ?? 0,
  };
}
