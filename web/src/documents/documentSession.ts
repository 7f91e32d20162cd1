// A window's document session: its state store, its document actions and
// its runtime, put together over the dependencies given. The composition of
// this window's real session is windowSession.ts; tests build their own.
import type { Observable } from "../base/observable";
import type { DocumentSessionApi, DocumentSessionState } from "../ports/documents";
import { createDocumentActions } from "./documentActions";
import { createSessionContext, type DocumentSessionDeps } from "./sessionContext";
import { createSessionRuntime } from "./sessionRuntime";
import { scopedLog } from "../base/logger";
const log = scopedLog("sessionRuntime");

export type DocumentSessionActions = Omit<DocumentSessionApi, keyof DocumentSessionState>;

/** The store as other modules see it: they read it; only the session changes it. */
function readOnly<T>(value: Observable<T>): Observable<T> {
  return {
    get: value.get,
    set: () => log.warn("文档会话只能由本窗口的会话修改，已忽略外部写入"),
    subscribe: value.subscribe,
  };
}

export function createDocumentSession(deps: DocumentSessionDeps) {
  const ctx = createSessionContext(deps);
  const actions = createDocumentActions(ctx);
  const runtime = createSessionRuntime(ctx, actions);
  const { queue } = ctx;

  const api: DocumentSessionActions = {
    waitForDocumentActions: () => queue.drain(),
    runDocumentAction: (action) => queue.run(action),
    activationSequence: { next: queue.nextActionSeq, isCurrent: queue.isCurrent },
    setWorkset: (next) => ctx.setWorkset(next),
    leaveDocumentView: actions.leaveDocumentView,
    getActiveDocId: ctx.activeId,
    createDocument: actions.createDocument,
    createSampleDocument: actions.createSampleDocument,
    switchDocument: actions.switchDocument,
    keepTabOpen: actions.keepTabOpen,
    closeDocument: actions.closeDocument,
    closeDocuments: actions.closeDocuments,
    closeResourceTabs: actions.closeResourceTabs,
    toggleTabPinned: actions.toggleTabPinned,
    moveTab: actions.moveTab,
    reopenClosedTab: actions.reopenClosedTab,
    materializeDocument: actions.materializeDocument,
    renameDocument: actions.renameDocument,
    deleteDocument: actions.deleteDocument,
    deleteDocuments: actions.deleteDocuments,
    removeDocumentsFromList: actions.removeDocumentsFromList,
    importDocument: actions.importDocument,
    openFileByPath: actions.openFileByPath,
    exportDocument: actions.exportDocument,
    exportMarkdownById: actions.exportMarkdownById,
    getContentSnapshot: actions.getContentSnapshot,
    getActiveDocUpdatedAt: actions.getActiveDocUpdatedAt,
    reloadDocument: actions.reloadDocument,
    restorePreviousVersion: actions.restorePreviousVersion,
    hasPreviousVersion: actions.hasPreviousVersion,
    onEditorContentChange: ctx.noteEditorText,
  };

  return {
    /** The window's `DocumentSessionStore`. */
    store: readOnly(ctx.state),
    api,
    start: runtime.start,
    ready: runtime.ready,
    /** Opens the files handed to the window while it runs. */
    openPaths: runtime.openPaths,
    retryMirror: runtime.retryMirror,
    importFromResult: actions.importFromResult,
  };
}

export type DocumentSession = ReturnType<typeof createDocumentSession>;
