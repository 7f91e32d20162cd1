// The single-file HTML export: the materialised document in a complete web
// page with a sticky title bar, a table of contents, a light/dark switch and
// a back-to-top button, everything in one file. Every document-derived text
// (title, headings) is escaped; the content itself is the cleaned copy.
import { filePickers } from "../documents/wiring";
import { translate } from "../i18n";
import { escapeHtml, minifyCss, minifyHtml } from "./html";
import { tocHtml } from "./headings";
import { materializeMarkdown, type ExportProgress, type MaterializedDocument } from "./materialize";
import { exportFileName } from "./names";
import { DARK_CSS, ICONS, PAGE_SCRIPT, SHELL_CSS } from "./singleHtmlAssets";

export interface SingleHtmlTexts {
  backToTop: string;
  themeToggle: string;
  openToc: string;
  tocTitle: string;
}

export type UiTheme = "dark" | "light";

export function pageTexts(): SingleHtmlTexts {
  return {
    backToTop: translate("layout:backToTop"),
    themeToggle: translate("layout:exportHtml.themeToggle"),
    openToc: translate("layout:exportHtml.openToc"),
    tocTitle: translate("layout:exportHtml.tocTitle"),
  };
}

/** The interface theme the page shows now. */
export function currentUiTheme(doc: Document = document): UiTheme {
  const root = doc.documentElement;
  return root.getAttribute("data-ui-theme") === "dark" || root.classList.contains("dark") ? "dark" : "light";
}

function styleElement(id: string, css: string): string {
  return `<style id="${id}">${minifyCss(css)}</style>`;
}

/** The whole page of a materialised document. */
export function singleHtmlPage(doc: MaterializedDocument, uiTheme: UiTheme, texts: SingleHtmlTexts): string {
  const { content, styles } = doc;
  const toc = tocHtml(content.headings);
  const showToc = toc !== "" && content.headings.length > 0;
  const title = escapeHtml(doc.title);
  const sheets = [
    styleElement("ravlomd-shell", SHELL_CSS),
    styleElement("ravlomd-palette", styles.lightPalette),
    styleElement("ravlomd-content-theme", styles.contentTheme),
    styleElement("ravlomd-page-bg", styles.pageBackground),
    styleElement("ravlomd-highlight", styles.highlight),
    styles.mermaidCss ? styleElement("ravlomd-mermaid", styles.mermaidCss) : "",
    styleElement("ravlomd-content-semantics", styles.contentSemantics),
    styleElement("ravlomd-dark", DARK_CSS),
  ].join("\n");
  const link = styles.highlightCdn
    ? `<link id="ravlomd-hljs-theme" rel="stylesheet" href="${escapeHtml(styles.highlightCdn)}">`
    : "";
  const burger = showToc
    ? `<button type="button" class="ravlomd-btn" id="ravlomdBurger" aria-label="${escapeHtml(texts.openToc)}" title="${escapeHtml(texts.openToc)}" aria-expanded="false" aria-controls="ravlomdMobileMenu">${ICONS.menu}${ICONS.close}</button>`
    : "";
  const mobileMenu = showToc
    ? `<nav class="ravlomd-mobile-menu" id="ravlomdMobileMenu"><div class="ravlomd-mobile-head">${escapeHtml(texts.tocTitle)}</div>${toc}</nav>`
    : "";
  const sidebar = showToc
    ? `<aside class="ravlomd-toc-sidebar"><div class="ravlomd-toc-title">${escapeHtml(texts.tocTitle)}</div>${toc}</aside>`
    : "";
  const page = `<!doctype html>
<html lang="${escapeHtml(doc.lang)}" data-ui-theme="${uiTheme}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1, viewport-fit=cover">
<title>${title}</title>
${link}
${sheets}
</head>
<body>
<div data-page="ravloMDPage">
<header class="ravlomd-nav" id="top">
<div class="ravlomd-nav-inner">
<a class="ravlomd-brand" href="#top" aria-label="${escapeHtml(texts.backToTop)}" title="${escapeHtml(texts.backToTop)}"><span class="ravlomd-logo">M</span><span class="ravlomd-brand-title">${title}</span></a>
<div class="ravlomd-actions">
<button type="button" class="ravlomd-btn" id="ravlomdThemeBtn" aria-label="${escapeHtml(texts.themeToggle)}" title="${escapeHtml(texts.themeToggle)}">${ICONS.moon}${ICONS.sun}</button>
${burger}
</div>
</div>
</header>
${mobileMenu}
<div class="ravlomd-layout${showToc ? "" : " ravlomd-no-toc"}">
${sidebar}
<article class="ravlomd-content" data-editor="ravloMDEditor">${content.bodyHtml}</article>
</div>
<button type="button" id="ravlomdBackToTop" aria-label="${escapeHtml(texts.backToTop)}" title="${escapeHtml(texts.backToTop)}">${ICONS.up}</button>
<script>${PAGE_SCRIPT}</script>
</div>
</body>
</html>`;
  return minifyHtml(page);
}

export interface SingleHtmlOptions {
  title?: string;
  baseDir?: string | null;
  isCancelled?(): boolean;
  onProgress?(progress: ExportProgress): void;
}

export interface SingleHtmlDeps {
  pickHtmlSaveTarget(
    suggestedName: string,
  ): Promise<{ name: string; path: string; write(text: string): Promise<void> } | null>;
  materialize: typeof materializeMarkdown;
}

const defaultDeps: SingleHtmlDeps = {
  pickHtmlSaveTarget: (name) => filePickers.pickHtmlSaveTarget(name),
  materialize: materializeMarkdown,
};

/** Asks for the file, renders the document and writes the page; null when cancelled. */
export async function exportSingleHtmlFromMarkdown(
  markdown: string,
  options: SingleHtmlOptions = {},
  deps: Partial<SingleHtmlDeps> = {},
): Promise<{ name: string; path: string; unrendered: number } | null> {
  const use = { ...defaultDeps, ...deps };
  const target = await use.pickHtmlSaveTarget(exportFileName(options.title ?? "", ".html"));
  if (!target) return null;
  const doc = await use.materialize(markdown, {
    title: options.title,
    onProgress: options.onProgress,
    baseDir: options.baseDir,
  });
  if (!doc) return null;
  options.onProgress?.(null);
  if (options.isCancelled?.()) return null;
  await target.write(singleHtmlPage(doc, currentUiTheme(), pageTexts()));
  return { name: target.name, path: target.path, unrendered: doc.failures?.length ?? 0 };
}
