// Materialisation, the first step of every document export: the Markdown is
// rendered by a real, hidden editor session, so an export shows what the
// editor shows, and the rendered DOM is copied into clean, self-contained
// HTML: editor machinery removed, heading ids and tables of contents filled
// in, images turned into data URLs, and the live style sheets collected.
import { logger } from "../base/logger";
import { renderRichBlocks, type RenderFailure } from "../editor/blocks/lazyRender";
import { createEditorSession, type EditorSession } from "../editor/editorSession";
import { getLanguage, translate } from "../i18n";
import { cleanCopy, tidySvgs } from "./clean";
import { assignHeadingIds, tocHtml, type ExportHeading } from "./headings";
import { imageAsDataUrl, type ImageSources } from "./images";
import type { ImageCompressionPreference } from "../images/compressor";
import { collectStyles, type CollectedStyles } from "./styles";

export interface MaterializedContent {
  /** The cleaned content inside a root element with `data-editor`="ravloMDEditor". */
  bodyHtml: string;
  headings: ExportHeading[];
  hasMermaid: boolean;
}

/** A diagram or formula that did not render; the export holds its source as code instead. */
export interface ExportFailure {
  kind: RenderFailure["kind"];
  source: string;
  message: string;
}

export interface MaterializedDocument {
  content: MaterializedContent;
  styles: CollectedStyles;
  title: string;
  lang: string;
  /** The blocks that failed to render, in document order. */
  failures: ExportFailure[];
}

export type ExportProgress = { done: number; total: number; label: string } | null;

export interface MaterializeOptions {
  title?: string;
  onProgress?(progress: ExportProgress): void;
  /** The folder of the document's file: relative image references are read from there. */
  baseDir?: string | null;
  /** Where images are read from; the page's own file access and network by default. */
  sources?: Partial<ImageSources>;
  /** How images are compressed; the stored preference by default. */
  compression?: ImageCompressionPreference | null;
}

const OFFSCREEN = "position:fixed;left:-99999px;top:0;width:800px;visibility:hidden;pointer-events:none;";
const DIAGRAM = '[data-editor="mermaid"]';
const FRAME_LIMIT_MS = 1000;

const t = (key: string, vars?: Record<string, unknown>) => translate(key, vars);
const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function nextFrame(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => resolve());
    else setTimeout(resolve, 16);
  });
}

/**
 * Every diagram and formula of the session rendered, wherever it lies (the
 * hidden session is never near the view, so none would wake by itself), and
 * each one's outcome awaited; then two frames for the layout to settle.
 */
async function settleRendering(root: HTMLElement): Promise<RenderFailure[]> {
  const failures = await renderRichBlocks(root);
  await Promise.race([nextFrame().then(nextFrame), sleep(FRAME_LIMIT_MS)]);
  return failures;
}

/** A block that failed to render, exported as its source in a code block (inline code for an inline formula). */
function sourceBlock(failure: RenderFailure, doc: Document): Node[] {
  const inline = failure.element.getAttribute("data-editor") === "math-inline";
  const code = doc.createElement("code");
  code.textContent = failure.source;
  if (inline) return [code];
  const pre = doc.createElement("pre");
  pre.setAttribute("data-render-failed", failure.kind);
  pre.appendChild(code);
  return [pre];
}

function fillTablesOfContents(root: HTMLElement, headings: readonly ExportHeading[]): void {
  for (const toc of Array.from(root.querySelectorAll<HTMLElement>('[data-editor="toc"]'))) {
    if (toc.getAttribute("data-toc-export") === "false" || headings.length === 0) toc.remove();
    else toc.innerHTML = tocHtml(headings);
  }
}

async function inlineImages(root: HTMLElement, options: MaterializeOptions): Promise<void> {
  const images = Array.from(root.querySelectorAll("img")).filter((img) => {
    const src = img.getAttribute("src") ?? "";
    return src !== "" && !src.startsWith("data:");
  });
  if (!images.length) return;
  const label = t("documents:exportStepImages");
  let done = 0;
  options.onProgress?.({ done, total: images.length, label });
  await Promise.all(
    images.map(async (img) => {
      try {
        const data = await imageAsDataUrl(img.getAttribute("src")!, {
          baseDir: options.baseDir ?? null,
          sources: options.sources,
          compression: options.compression,
        });
        if (data) {
          img.setAttribute("src", data);
          img.removeAttribute("loading");
        }
      } catch {
        // The image stays as it was.
      } finally {
        done++;
        options.onProgress?.({ done, total: images.length, label });
      }
    }),
  );
}

function documentLanguage(): string {
  return (typeof document !== "undefined" && document.documentElement.lang) || getLanguage() || "zh-CN";
}

/** The document rendered and copied for export; null for an empty (blank) text. */
export async function materializeMarkdown(
  markdown: string,
  options: MaterializeOptions = {},
): Promise<MaterializedDocument | null> {
  if (!markdown.trim()) return null;
  options.onProgress?.({ done: 0, total: 0, label: t("documents:exportStepRender") });
  const container = document.createElement("div");
  container.setAttribute("style", OFFSCREEN);
  container.setAttribute("aria-hidden", "true");
  document.body.appendChild(container);
  let session: EditorSession | null = null;
  try {
    session = await createEditorSession({
      container,
      initialMarkdown: markdown,
      onParseFallback: (_text, error) =>
        logger.error("html-materialize", "源文档解析发生降级，导出产物可能缺失部分结构（请先修复源文档）", {
          length: markdown.length,
          error,
        }),
    });
    const rendered = session.view.dom as HTMLElement;
    const failed = await settleRendering(rendered);
    for (const failure of failed)
      logger.warn("html-materialize", "图表或公式渲染失败，导出其源码", {
        kind: failure.kind,
        message: failure.message,
      });
    const failedBlocks = new Map(failed.map((f) => [f.element, f]));
    const replace = (el: Element) => {
      const failure = failedBlocks.get(el);
      return failure ? sourceBlock(failure, document) : null;
    };

    const root = document.createElement("div");
    root.setAttribute("data-editor", "ravloMDEditor");
    for (const child of Array.from(rendered.childNodes))
      for (const copy of cleanCopy(child, document, false, replace)) root.appendChild(copy);
    const headings = assignHeadingIds(root);
    fillTablesOfContents(root, headings);
    await inlineImages(root, options);
    tidySvgs(root);

    const hasMermaid = root.querySelector(DIAGRAM) !== null;
    options.onProgress?.({ done: 0, total: 0, label: t("documents:exportStepStyles") });
    const styles = await collectStyles(hasMermaid);
    const firstHeading = rendered.querySelector("h1")?.textContent?.trim() ?? "";
    const title = firstHeading || options.title?.trim() || t("documents:defaultTitle");
    const failures = failed.map(({ kind, source, message }) => ({ kind, source, message }));
    return {
      content: { bodyHtml: root.innerHTML, headings, hasMermaid },
      styles,
      title,
      lang: documentLanguage(),
      failures,
    };
  } finally {
    try {
      session?.destroy();
    } finally {
      container.remove();
    }
  }
}
