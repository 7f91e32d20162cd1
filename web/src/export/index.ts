/**
 * Export: documents as single-file HTML and A4 PDF, several documents as
 * Markdown files into a folder, and the open document copied as inline-style
 * or WeChat-ready HTML.
 *
 * - `installExportPort(session)`: the export commands behind the shell's export port, over a
 *   window's document session (`exportContextOf`); the exporters load on first use.
 * - `createExportActions(context, files?)`: `exportSingleHtml`, `exportPdf`, `exportWorkspaceMarkdown`,
 *   `exportWorkspaceHtml`, `exportMany`, each one exclusive action ending in one notice.
 * - `materializeMarkdown(markdown, options)`: the document rendered by a hidden editor session and
 *   copied clean (`cleanCopy`), with heading ids (`assignHeadingIds`), tables of contents
 *   (`tocHtml`), images as data URLs and the collected style sheets (`collectStyles`).
 * - `singleHtmlPage`, `exportSingleHtmlFromMarkdown`: the single-file page.
 * - `paperHtml`, `exportPdfFromMarkdown`: the paper page and its print through `export_pdf`.
 * - `extractInlineHtml(prepare?)`, `buildWechatHtml()`, `toWechatCompatibleHtml(html)`,
 *   `copyInlineHtml()`, `copyWechatHtml()`: inline-style and WeChat-ready HTML.
 * - `escapeHtml`, `minifyCss`, `minifyHtml`; `exportFileName`, `batchFileName`: names of exports.
 */
export { createExportActions, type BatchFiles, type ExportContext } from "./actions";
export { exportContextOf, installExportPort } from "./install";
export { escapeHtml, minifyCss, minifyHtml } from "./html";
export { assignHeadingIds, tocHtml, type ExportHeading } from "./headings";
export { cleanCopy } from "./clean";
export { batchBaseName, batchFileName, exportFileName } from "./names";
export type { MaterializedDocument } from "./materialize";
