// Puts the exports behind the shell's export port, over one window's
// document session. The exporters themselves load on first use.
import type { Observable } from "../base/observable";
import { documentsPort, type DocumentSessionApi, type DocumentSessionState } from "../ports/documents";
import { exportPublishPort } from "../ports/exportPublish";
import { createExportActions, type ExportContext } from "./actions";
import { beginClipboardWrite } from "./pendingClipboard";

export interface ExportSessionSource {
  store: Observable<DocumentSessionState>;
  api: Pick<DocumentSessionApi, "getActiveDocId" | "getContentSnapshot" | "openFileByPath" | "exportMarkdownById">;
}

/** The export context of a window's document session. */
export function exportContextOf(session: ExportSessionSource): ExportContext {
  return {
    documents: () => session.store.get().documents,
    activeDocId: () => session.api.getActiveDocId(),
    displayName: (doc) => documentsPort().displayNameOf(doc),
    contentSnapshot: (id) => session.api.getContentSnapshot(id),
    openFileByPath: (path, options) => session.api.openFileByPath(path, options),
    exportMarkdownById: (id) => session.api.exportMarkdownById(id),
  };
}

export interface ExportAutomation {
  exportSingleHtml(docId?: string): Promise<boolean>;
  exportPdf(background: "user" | "blank"): Promise<boolean>;
  copyInlineHtml(): Promise<boolean>;
  copyWechatHtml(): Promise<boolean>;
  /** The inline-style HTML of the open document, or the reason there is none. */
  extractInlineHtml(): Promise<unknown>;
  /** The inline-style HTML of any element of the page, before the WeChat pass. */
  inlineStyles(root: HTMLElement): Promise<string>;
  /** The paper page the PDF export prints for a Markdown text. */
  paperHtml(markdown: string): Promise<string>;
}

declare global {
  interface Window {
    __ravloExportAutomation?: ExportAutomation;
  }
}

/**
 * A page driven by WebDriver (and only such a page) reaches the exports, the
 * extraction itself and the paper page here: the engine tests check the
 * extraction's output and the benchmark times each export without a menu.
 */
function installAutomation(): void {
  if (typeof window === "undefined" || typeof navigator === "undefined" || navigator.webdriver !== true) return;
  const port = () => exportPublishPort();
  window.__ravloExportAutomation = {
    exportSingleHtml: (id) => port().exportSingleHtml(id),
    exportPdf: (background) => port().exportPdf(background),
    copyInlineHtml: () => port().copyInlineHtml(),
    copyWechatHtml: () => port().copyWechatHtml(),
    extractInlineHtml: async () => (await import("./inlineHtml")).extractInlineHtml(),
    inlineStyles: async (root) => (await import("./inlineHtml")).inlineStyles(root),
    paperHtml: async (markdown) => {
      const [{ materializeMarkdown }, { paperHtml }] = await Promise.all([import("./materialize"), import("./paper")]);
      const doc = await materializeMarkdown(markdown);
      return doc ? paperHtml(doc) : "";
    },
  };
}

type CopyModule = typeof import("./copy");

function copyThrough(
  run: (copy: CopyModule, pending: ReturnType<typeof beginClipboardWrite>) => Promise<boolean>,
): Promise<boolean> {
  const pending = beginClipboardWrite();
  return import("./copy").then(
    (copy) => run(copy, pending),
    (error: unknown) => {
      pending?.abandon();
      throw error;
    },
  );
}

/** Installs the exports and the copy commands; answers the removal of exactly this installation. */
export function installExportPort(session: ExportSessionSource): () => void {
  const actions = createExportActions(exportContextOf(session));
  installAutomation();
  return exportPublishPort.install({
    ...exportPublishPort(),
    ...actions,
    // The clipboard write begins within the user's click, before the copy code loads.
    copyInlineHtml: () => copyThrough((copy, pending) => copy.copyInlineHtml(pending)),
    copyWechatHtml: () => copyThrough((copy, pending) => copy.copyWechatHtml(pending)),
  });
}
