// The editor window's frame until the application frame lands: it installs
// the ports, takes the files the window is handed, shows the open documents
// with the active one in the rich editor, asks about outside changes and
// offers back the drafts of an earlier run.
import { useEffect, useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import { DiskAlertDialog } from "../../documents/DiskAlertDialog";
import { useDrafts } from "../../documents/draftMap";
import { documentStore } from "../../documents/library";
import { useExternalChangeWatch } from "../../documents/useExternalChangeWatch";
import { NoticeBell } from "../actions/NoticeBell";
import { setOpenFileInboxSink } from "../boot/openFileInbox";
import { IconFont } from "../chrome/IconFont";
import { LocaleSwitcher } from "../chrome/LocaleSwitcher";
import { setWindowTitle } from "../platform/windowAppearance";
import { DocumentTabs } from "./DocumentTabs";
import { installFramePorts, startSharedState } from "./installPorts";
import { editorPort } from "../../ports/editor";
import { connectEditor, diskAlerts, plainSession } from "./pageSession";
import { RecoveredDrafts } from "./RecoveredDrafts";
import "./provisional.css";

export const PRODUCT_NAME = "ravloMD";

/** The trimmed name, " - " and the product name; the product name alone for a blank name. */
export function windowTitle(name: string): string {
  const trimmed = name.trim();
  return trimmed ? `${trimmed} - ${PRODUCT_NAME}` : PRODUCT_NAME;
}

export function ProvisionalShell({ bootOpenPaths }: { bootOpenPaths: string[] }) {
  const { t } = useTranslation("documents");
  const session = plainSession;

  // Ports first: everything below reads files through them.
  useEffect(() => installFramePorts(session), [session]);
  useEffect(() => session.attach(), [session]);
  useEffect(() => connectEditor(), []);
  useEffect(() => {
    // The session starts once per page, after the preferences it reads (the
    // backup choice) are loaded; later boot paths are never handed in.
    void startSharedState().then(() => session.start(bootOpenPaths));
  }, [session, bootOpenPaths]);
  useEffect(() => {
    setOpenFileInboxSink((paths) => void session.openPaths(paths));
    return () => setOpenFileInboxSink(null);
  }, [session]);
  useEffect(() => diskAlerts.listenSaveConflicts(window), []);

  const state = useSyncExternalStore(session.state.subscribe, session.state.get, session.state.get);
  const drafts = useDrafts();
  const active = state.tabs.find((tab) => tab.id === state.activeDocId) ?? null;
  const activeName = active ? documentStore.displayName(active) : "";

  useEffect(() => {
    void setWindowTitle(windowTitle(activeName));
  }, [activeName]);

  useExternalChangeWatch(active?.id ?? null, active?.filePath ?? null, diskAlerts.report);

  const Editor = editorPort().MarkdownEditor;
  const Toolbar = editorPort().Toolbar;

  return (
    <main data-testid="app-root" className="provisional-shell">
      <header className="provisional-shell__bar">
        <IconFont type="mdicon-markdown" />
        <strong>{PRODUCT_NAME}</strong>
        <span className="provisional-shell__spacer" />
        <LocaleSwitcher size="small" />
        <NoticeBell />
      </header>
      <DocumentTabs
        tabs={state.tabs}
        activeId={state.activeDocId}
        nameOf={(entry) => documentStore.displayName(entry)}
        isUnsaved={(id) => drafts.has(id)}
        onSelect={(id) => void session.switchDocument(id)}
      />
      <RecoveredDrafts drafts={state.recovered} onRestore={(id) => void session.switchDocument(id)} />
      <section className="provisional-shell__body">
        {active && Editor ? (
          <div className="provisional-shell__editor">
            {Toolbar ? <Toolbar visible documentTitle={activeName} documentId={active.id} /> : null}
            <Editor docId={active.id} initialContent={state.persisted.get(active.id) ?? ""} contentRevisions={state.revisions} />
          </div>
        ) : (
          <div className="provisional-shell__empty" data-testid="empty-state">
            {state.initError ?? t(state.isLoaded ? "emptyClosedTitle" : "loadingList")}
          </div>
        )}
      </section>
      <DiskAlertDialog store={diskAlerts} pathOf={(id) => state.tabs.find((tab) => tab.id === id)?.filePath ?? ""} />
    </main>
  );
}
