// The editor window's frame until the application frame lands: it installs
// the ports, starts the window's document session (through the documents
// port's hook) with the files the window is handed, shows the document list,
// the open documents and the active one in the rich editor, asks about
// outside changes and before closing unsaved documents, and offers back the
// drafts of an earlier run.
import { App } from "antd";
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import { CloseDirtyDialog } from "../../documents/CloseDirtyDialog";
import { DiskAlertDialog } from "../../documents/DiskAlertDialog";
import type { DocumentIndexEntry } from "../../documents/documentIndex";
import { useDrafts } from "../../documents/draftMap";
import { documentStore } from "../../documents/library";
import { useExternalChangeWatch } from "../../documents/useExternalChangeWatch";
import { documentsPort, type RemovalResult } from "../../ports/documents";
import { editorPort } from "../../ports/editor";
import { quitPort } from "../../ports/quit";
import { UpdateDialog, UpdateStatusButton } from "../../updates";
import { NoticeBell } from "../actions/NoticeBell";
import { setOpenFileInboxSink } from "../boot/openFileInbox";
import { IconFont } from "../chrome/IconFont";
import { LocaleSwitcher } from "../chrome/LocaleSwitcher";
import { setWindowTitle } from "../platform/windowAppearance";
import { DocumentTabs } from "./DocumentTabs";
import { installFramePorts, startSharedState } from "./installPorts";
import { diskAlerts, offerRecoveredDrafts, recoveredDrafts, restoreRecoveredDraft, tabClose, windowSession } from "./pageSession";
import { RecoveredDrafts } from "./RecoveredDrafts";
import "./provisional.css";

export const PRODUCT_NAME = "ravloMD";

/** The trimmed name, " - " and the product name; the product name alone for a blank name. */
export function windowTitle(name: string): string {
  const trimmed = name.trim();
  return trimmed ? `${trimmed} - ${PRODUCT_NAME}` : PRODUCT_NAME;
}

export function ProvisionalShell({ bootOpenPaths }: { bootOpenPaths: string[] }) {
  const { t } = useTranslation();
  const [sharedReady, setSharedReady] = useState(false);

  // Ports first: everything below reads files through them.
  useEffect(() => installFramePorts(windowSession), []);
  useEffect(() => {
    // The session starts once per page, after the preferences it reads (the
    // backup choice, the save mode) are loaded.
    let mounted = true;
    void startSharedState().then(() => mounted && setSharedReady(true));
    return () => {
      mounted = false;
    };
  }, []);
  useEffect(() => {
    setOpenFileInboxSink((paths) => void windowSession.openPaths(paths));
    return () => setOpenFileInboxSink(null);
  }, []);
  useEffect(() => diskAlerts.listenSaveConflicts(window), []);
  const { QuitDialogs } = quitPort();

  return (
    <main data-testid="app-root" className="provisional-shell">
      <header className="provisional-shell__bar">
        <IconFont type="mdicon-markdown" />
        <strong>{PRODUCT_NAME}</strong>
        <span className="provisional-shell__spacer" />
        <UpdateStatusButton />
        <LocaleSwitcher size="small" />
        <NoticeBell />
      </header>
      {sharedReady ? (
        <WindowDocuments bootOpenPaths={bootOpenPaths} />
      ) : (
        <div className="provisional-shell__empty" data-testid="empty-state">
          {t("documents:loadingList")}
        </div>
      )}
      {QuitDialogs ? <QuitDialogs /> : null}
      <UpdateDialog />
    </main>
  );
}

/** The window's documents over the documents and editor ports; the hook starts the session on the first mount. */
function WindowDocuments({ bootOpenPaths }: { bootOpenPaths: string[] }) {
  const { t } = useTranslation();
  const { modal } = App.useApp();
  const { useDocumentSession, DocumentList, DocumentEmptyState, confirmRemoval } = documentsPort();
  const session = useDocumentSession(bootOpenPaths);
  // Runs after the hook's own effect has started the session.
  useEffect(() => offerRecoveredDrafts(), []);
  const Editor = editorPort().MarkdownEditor;

  const recovered = useSyncExternalStore(recoveredDrafts.subscribe, recoveredDrafts.get, recoveredDrafts.get);
  const drafts = useDrafts();
  const byId = useMemo(() => new Map(session.documents.map((d) => [d.id, d])), [session.documents]);
  const tabs = session.workset.slots.map((s) => byId.get(s.key)).filter((d): d is DocumentIndexEntry => d !== undefined);
  const active = session.activeDocId === null ? null : byId.get(session.activeDocId) ?? null;
  const activeName = active ? documentStore.displayName(active) : "";

  useEffect(() => {
    void setWindowTitle(windowTitle(activeName));
  }, [activeName]);

  useExternalChangeWatch(active?.id ?? null, active?.filePath ?? null, diskAlerts.report);

  // Taking documents with unsaved text out of the library asks first.
  const removal = (ids: string[], run: (ids: string[]) => Promise<RemovalResult>) =>
    confirmRemoval(ids, {
      run,
      confirm: (count, names) =>
        new Promise<boolean>((resolve) =>
          modal.confirm({
            title: t("documents:removeDirtyTitle", { count }),
            content: t("documents:removeDirtyDesc", { names }),
            okText: t("documents:removeDirtyDiscard"),
            okButtonProps: { danger: true },
            cancelText: t("common:cancel"),
            onOk: () => resolve(true),
            onCancel: () => resolve(false),
          }),
        ),
    });

  return (
    <>
      <div className="provisional-shell__columns">
        <aside className="provisional-shell__sider">
          {session.isLoaded && DocumentList ? (
            <DocumentList
              documents={session.documents}
              activeDocId={session.activeDocId}
              onCreate={() => void session.createDocument()}
              onImport={() => void session.importDocument()}
              onSelect={(id) => session.switchDocument(id, { preview: true })}
              onClose={(id) => void tabClose.closeTab(id)}
              onRename={(id, name) => session.renameDocument(id, name)}
              onDeleteOne={(id) => removal([id], session.deleteDocuments)}
              onRemoveMany={(ids) => removal(ids, session.removeDocumentsFromList)}
              onExportOne={(id) => session.exportMarkdownById(id)}
              onRestorePreviousVersion={(id) => void session.restorePreviousVersion(id)}
              onCheckPreviousVersion={session.hasPreviousVersion}
            />
          ) : null}
        </aside>
        <div className="provisional-shell__main">
          <DocumentTabs
            tabs={tabs}
            activeId={session.activeDocId}
            nameOf={(entry) => documentStore.displayName(entry)}
            isUnsaved={(id) => drafts.has(id)}
            onSelect={(id) => void session.switchDocument(id)}
          />
          <RecoveredDrafts drafts={recovered} onRestore={(id) => void restoreRecoveredDraft(id)} />
          <section className="provisional-shell__body">
            {active && Editor ? (
              <Editor
                docId={active.id}
                initialContent={session.activeDocContent}
                contentRevisions={session.contentRevisions}
                editorRebuildToken={session.editorRebuildToken}
                onContentChange={session.onEditorContentChange}
              />
            ) : session.isLoaded && !session.initError && DocumentEmptyState ? (
              <DocumentEmptyState
                hasDocuments={session.documents.length > 0}
                onCreate={() => void session.createDocument()}
                onImport={() => void session.importDocument()}
                onLoadSample={() => void session.createSampleDocument()}
              />
            ) : (
              <div className="provisional-shell__empty" data-testid="empty-state">
                {session.initError ?? t("documents:loadingList")}
              </div>
            )}
          </section>
        </div>
      </div>
      <DiskAlertDialog store={diskAlerts} pathOf={(id) => byId.get(id)?.filePath ?? ""} />
      <CloseDirtyDialog controller={tabClose} />
    </>
  );
}
