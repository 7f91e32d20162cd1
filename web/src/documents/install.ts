// Puts the document library, and this window's session when there is one,
// behind the shell's documents port. Operations other modules installed stay
// in place; the answer removes exactly this installation.
import { documentsPort, type DocumentsPort } from "../ports/documents";
import { CloseDirtyDialog } from "./CloseDirtyDialog";
import { DocumentEmptyState } from "./DocumentEmptyState";
import { DocumentList } from "./DocumentList";
import { documentMarks, useSaveStatus } from "./documentMarks";
import type { DocumentSession } from "./documentSession";
import { draftMap, useDrafts } from "./draftMap";
import { EditorTabBar } from "./EditorTabBar";
import { portEditorLink } from "./editorLink";
import { diskGate, documentStore, draftMirror, filePickers, flushMirror, sealSession, suspendWrites } from "./wiring";
import { confirmRemoval } from "./removal";
import { decideTabClose, saveViewFrom } from "./saveView";
import { makeUseDocumentSession } from "./useDocumentSession";
import { useExternalChangeWatch } from "./useExternalChangeWatch";
import { createWindowExternalChange } from "./windowSession";
import { openInWorkset, renameKey } from "./worksets";

export { CloseDirtyDialog };

const saveViewOf: DocumentsPort["saveViewOf"] = (id, documents, editorDirty) =>
  saveViewFrom({
    entry: documents.find((d) => d.id === id),
    hasDraft: draftMap.getDraft(id) !== undefined,
    status: documentMarks.saveStatus.get(id),
    editorDirty,
  });

export function installDocumentsPort(session?: DocumentSession): () => void {
  const displayNameOf: DocumentsPort["displayNameOf"] = (doc) =>
    documentStore.displayName({ filePath: doc.filePath ?? undefined, tentativeName: doc.tentativeName ?? undefined });
  const library: Partial<DocumentsPort> = {
    displayNameOf,
    flushMirror,
    retryDraftMirror: (ids) => draftMirror.retryDraftMirror(ids),
    openTab: openInWorkset,
    replaceTabKey: renameKey,
    saveViewOf,
    decideTabClose,
    useSaveStatus: (id) => useSaveStatus(id),
    drafts: {
      get: draftMap.getDraft,
      stash: draftMap.stashDraft,
      drop: draftMap.dropDraft,
      dropIfContent: (id, content) => draftMap.dropDraftIfContent(id, content),
      snapshot: draftMap.getDrafts,
      subscribe: draftMap.subscribeDrafts,
    },
    useDrafts: () => useDrafts(),
    readMirrorEntries: draftMirror.readMirrorEntries,
    adoptDrafts: draftMirror.adoptDrafts,
    diskGate,
    suspendWrites,
    sealSession,
    documentStore: {
      listDocuments: documentStore.listDocuments,
      removeFromList: documentStore.removeFromList,
      getDocPath: documentStore.getDocPath,
      getDocumentContent: documentStore.getDocumentContent,
      setDocumentContent: documentStore.setDocumentContent,
    },
    useExternalChangeWatch,
    createExternalChangeController: createWindowExternalChange,
    setFosteredImageResolver: (reader) => filePickers.setFosteredResolver(reader),
    EditorTabBar,
    DocumentEmptyState,
    DocumentList,
  };
  if (!session) return documentsPort.install({ ...documentsPort(), ...library });
  const { api } = session;
  const activeDirty = (id: string) => id === api.getActiveDocId() && portEditorLink.isEditorDirty(id);
  return documentsPort.install({
    ...documentsPort(),
    ...library,
    sessionStore: session.store,
    useDocumentSession: makeUseDocumentSession(session),
    openFileByPath: api.openFileByPath,
    switchDocument: api.switchDocument,
    createDocument: api.createDocument,
    createSampleDocument: api.createSampleDocument,
    closeDocument: api.closeDocument,
    closeDocuments: api.closeDocuments,
    closeResourceTabs: api.closeResourceTabs,
    leaveDocumentView: api.leaveDocumentView,
    confirmRemoval: (ids, handlers) =>
      confirmRemoval(ids, handlers, {
        saveViewOf: (id) => saveViewOf(id, session.store.get().documents, activeDirty(id)),
        nameOf: (id) => {
          const entry = session.store.get().documents.find((d) => d.id === id);
          return entry ? displayNameOf(entry) : id;
        },
        flushMirror,
      }),
  });
}
