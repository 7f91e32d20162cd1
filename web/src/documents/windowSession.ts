// This window's document session, over the window's library, leases, file
// dialogs, stored tabs and editor. The frame supplies what only it has: its
// texts, messages and notices, and the exclusive action runner.
import { claimDocLease, listenDocActivateRequests, releaseDocLease } from "../leases";
import { getWindowSlot } from "../ports/documents";
import { documentMarks } from "./documentMarks";
import { createDocumentSession } from "./documentSession";
import { draftMap } from "./draftMap";
import { portEditorLink, type EditorLink } from "./editorLink";
import { diskBaselines, documentStore, draftMirror, filePickers, fileRepository } from "./library";
import { readScrollAnchor, scrollEditorToTop } from "./scrollMemory";
import type { SessionUi } from "./sessionContext";
import { sessionRegistry } from "./sessionRegistry";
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
    scroll: { read: () => readScrollAnchor(editor.view()), toTop: () => scrollEditorToTop(editor.view()) },
    events: win,
    visibility: typeof document === "undefined" ? null : document,
    ui,
  });
}
