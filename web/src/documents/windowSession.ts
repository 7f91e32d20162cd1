// This window's document session, over the window's library, leases, file
// dialogs, stored tabs and editor. The frame supplies what only it has: its
// texts, messages and notices, and the exclusive action runner.
import { claimDocLease, listenDocActivateRequests, releaseDocLease } from "../leases";
import { getWindowSlot, type ExternalChangeActions } from "../ports/documents";
import { createDiskAlertStore } from "./diskAlertStore";
import { documentMarks } from "./documentMarks";
import { createDocumentSession } from "./documentSession";
import { draftMap } from "./draftMap";
import { portEditorLink, type EditorLink } from "./editorLink";
import { acceptDiskAsKnown, diskBaselines, documentStore, draftMirror, filePickers, fileRepository } from "./wiring";
import { readScrollAnchor, scrollEditorToTop } from "./scrollMemory";
import type { SessionUi } from "./sessionContext";
import { sessionRegistry } from "./sessionRegistry";
import { documentText } from "./texts";
import { createOpenGuard } from "./openGuard";
import { browserStorageFor, createWorksetStorage } from "./worksetStorage";

export function createWindowDocumentSession(ui: SessionUi, editor: EditorLink = portEditorLink) {
  const win = typeof window === "undefined" ? null : window;
  return createDocumentSession({
    store: documentStore,
    repository: fileRepository,
    baselines: diskBaselines,
    drafts: draftMap,
    mirror: draftMirror,
    registry: sessionRegistry,
    marks: documentMarks,
    leases: { claim: claimDocLease, release: releaseDocLease },
    listenActivateRequests: listenDocActivateRequests,
    editor,
    files: filePickers,
    worksetStorage: createWorksetStorage(getWindowSlot, browserStorageFor),
    openGuard: createOpenGuard(getWindowSlot, browserStorageFor),
    scroll: { read: () => readScrollAnchor(editor.view()), toTop: () => scrollEditorToTop(editor.view()) },
    events: win,
    visibility: typeof document === "undefined" ? null : document,
    ui,
  });
}

/** This window's outside-change question over the window's library; the actions are the window's editor and session. */
export function createWindowExternalChange(actions: ExternalChangeActions) {
  return createDiskAlertStore({
    baselines: diskBaselines,
    getDocPath: (id) => documentStore.getDocPath(id),
    acceptDiskAsKnown,
    setDocumentContent: (id, text) => documentStore.setDocumentContent(id, text),
    actions,
    saveFailedText: () => documentText("editor:core.saveFailedShort"),
  });
}
