// Puts the exports behind the shell's export port, over one window's
// document session. The exporters themselves load on first use.
import type { Observable } from "../base/observable";
import { documentsPort, type DocumentSessionApi, type DocumentSessionState } from "../ports/documents";
import { exportPublishPort } from "../ports/exportPublish";
import { createExportActions, type ExportContext } from "./actions";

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

/** Installs the exports and the copy commands; answers the removal of exactly this installation. */
export function installExportPort(session: ExportSessionSource): () => void {
  const actions = createExportActions(exportContextOf(session));
  return exportPublishPort.install({
    ...exportPublishPort(),
    ...actions,
    copyInlineHtml: async () => (await import("./copy")).copyInlineHtml(),
    copyWechatHtml: async () => (await import("./copy")).copyWechatHtml(),
  });
}
