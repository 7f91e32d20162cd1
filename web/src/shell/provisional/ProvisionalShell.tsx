// The editor window's frame while documents are edited as plain text: it
// installs the ports, starts the window's document session with the files
// the window is handed, shows the document list, the open documents and the
// active one's text, saves on Ctrl+S, asks about outside changes and before
// closing unsaved documents, and offers back the drafts of an earlier run.
import { App } from "antd";
import { useEffect, useMemo, useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import { CloseDirtyDialog } from "../../documents/CloseDirtyDialog";
import { DiskAlertDialog } from "../../documents/DiskAlertDialog";
import { DocumentEmptyState } from "../../documents/DocumentEmptyState";
import { DocumentList } from "../../documents/DocumentList";
import type { DocumentIndexEntry } from "../../documents/documentIndex";
import { useDrafts } from "../../documents/draftMap";
import { documentStore } from "../../documents/library";
import { useExternalChangeWatch } from "../../documents/useExternalChangeWatch";
import { documentsPort, type RemovalResult } from "../../ports/documents";
import { NoticeBell } from "../actions/NoticeBell";
import { setOpenFileInboxSink } from "../boot/openFileInbox";
import { IconFont } from "../chrome/IconFont";
import { LocaleSwitcher } from "../chrome/LocaleSwitcher";
import { setWindowTitle } from "../platform/windowAppearance";
import { DocumentTabs } from "./DocumentTabs";
import { installFramePorts, startSharedState } from "./installPorts";
import { diskAlerts, plainEditor, recoveredDrafts, restoreRecoveredDraft, startWindowSession, tabClose, windowSession } from "./pageSession";
import { PlainTextPane } from "./PlainTextPane";
import { RecoveredDrafts } from "./RecoveredDrafts";
import "./provisional.css";

export const PRODUCT_NAME = "ravloMD";

/** The trimmed name, " - " and the product name; the product name alone for a blank name. */
export function windowTitle(name: string): string {
  const trimmed = name.trim();
  return trimmed ? `${trimmed} - ${PRODUCT_NAME}` : PRODUCT_NAME;
}

/** Whether a key press is the save shortcut (Ctrl+S, or Cmd+S, without Shift or Alt). */
export function isSaveShortcut(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">): boolean {
  return (e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === "s";
}

export function ProvisionalShell({ bootOpenPaths }: { bootOpenPaths: string[] }) {
  const { t } = useTranslation();
  const { modal } = App.useApp();
  const session = windowSession;
  const { api } = session;

  // Ports first: everything below reads files through them.
  useEffect(() => installFramePorts(session), [session]);
  useEffect(() => {
    // The session starts once per page, after the preferences it reads (the
    // backup choice, the save mode) are loaded; later boot paths are never handed in.
    void startSharedState().then(() => startWindowSession(bootOpenPaths));
  }, [bootOpenPaths]);
  useEffect(() => {
    setOpenFileInboxSink((paths) => void session.openPaths(paths));
    return () => setOpenFileInboxSink(null);
  }, [session]);
  useEffect(() => diskAlerts.listenSaveConflicts(window), []);

  const state = useSyncExternalStore(session.store.subscribe, session.store.get, session.store.get);
  const recovered = useSyncExternalStore(recoveredDrafts.subscribe, recoveredDrafts.get, recoveredDrafts.get);
  const drafts = useDrafts();
  const byId = useMemo(() => new Map(state.documents.map((d) => [d.id, d])), [state.documents]);
  const tabs = state.workset.slots.map((s) => byId.get(s.key)).filter((d): d is DocumentIndexEntry => d !== undefined);
  const active = state.activeDocId === null ? null : byId.get(state.activeDocId) ?? null;
  const activeName = active ? documentStore.displayName(active) : "";

  useEffect(() => {
    void setWindowTitle(windowTitle(activeName));
  }, [activeName]);

  useExternalChangeWatch(active?.id ?? null, active?.filePath ?? null, diskAlerts.report);

  const activeId = active?.id ?? null;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!isSaveShortcut(e)) return;
      // Caught before the web view's own handling of the key.
      e.preventDefault();
      e.stopPropagation();
      if (activeId !== null) void plainEditor.save(activeId);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [activeId]);

  // Taking documents with unsaved text out of the library asks first.
  const removal = (ids: string[], run: (ids: string[]) => Promise<RemovalResult>) =>
    documentsPort().confirmRemoval(ids, {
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
    <main data-testid="app-root" className="provisional-shell">
      <header className="provisional-shell__bar">
        <IconFont type="mdicon-markdown" />
        <strong>{PRODUCT_NAME}</strong>
        <span className="provisional-shell__spacer" />
        <LocaleSwitcher size="small" />
        <NoticeBell />
      </header>
      <div className="provisional-shell__columns">
        <aside className="provisional-shell__sider">
          {state.isLoaded ? (
            <DocumentList
              documents={state.documents}
              activeDocId={state.activeDocId}
              onCreate={() => void api.createDocument()}
              onImport={() => void api.importDocument()}
              onSelect={(id) => api.switchDocument(id, { preview: true })}
              onClose={(id) => void tabClose.closeTab(id)}
              onRename={(id, name) => api.renameDocument(id, name)}
              onDeleteOne={(id) => removal([id], api.deleteDocuments)}
              onRemoveMany={(ids) => removal(ids, api.removeDocumentsFromList)}
              onExportOne={(id) => api.exportMarkdownById(id)}
              onRestorePreviousVersion={(id) => void api.restorePreviousVersion(id)}
              onCheckPreviousVersion={api.hasPreviousVersion}
            />
          ) : null}
        </aside>
        <div className="provisional-shell__main">
          <DocumentTabs
            tabs={tabs}
            activeId={state.activeDocId}
            nameOf={(entry) => documentStore.displayName(entry)}
            isUnsaved={(id) => drafts.has(id)}
            onSelect={(id) => void api.switchDocument(id)}
          />
          <RecoveredDrafts drafts={recovered} onRestore={(id) => void restoreRecoveredDraft(id)} />
          <section className="provisional-shell__body">
            {active ? (
              <PlainTextPane
                key={active.id}
                docId={active.id}
                value={drafts.get(active.id)?.content ?? plainEditor.value(active.id)}
                onChange={(text) => plainEditor.editText(active.id, text)}
              />
            ) : state.isLoaded && !state.initError ? (
              <DocumentEmptyState
                hasDocuments={state.documents.length > 0}
                onCreate={() => void api.createDocument()}
                onImport={() => void api.importDocument()}
                onLoadSample={() => void api.createSampleDocument()}
              />
            ) : (
              <div className="provisional-shell__empty" data-testid="empty-state">
                {state.initError ?? t("documents:loadingList")}
              </div>
            )}
          </section>
        </div>
      </div>
      <DiskAlertDialog store={diskAlerts} pathOf={(id) => byId.get(id)?.filePath ?? ""} />
      <CloseDirtyDialog controller={tabClose} />
    </main>
  );
}
