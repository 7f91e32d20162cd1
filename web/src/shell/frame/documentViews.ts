// What the frame hands the document views: the tab strip's, the documents
// panel's and the empty editor area's actions over the window's session,
// with tab closing through the window's close controller (which asks about
// unsaved changes) and removals that ask first when a document holds text
// not yet in its file.
import { App } from "antd";
import { useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import {
  documentsPort,
  type DocumentEmptyStateProps,
  type DocumentListProps,
  type DocumentSessionApi,
  type EditorTabBarProps,
  type RemovalResult,
} from "../../ports/documents";
import { afterPaint } from "../../base/paint";
import { editorPort } from "../../ports/editor";
import { exportPublishPort } from "../../ports/exportPublish";
import { workspacePort } from "../../ports/workspace";
import { useSettingsOpen } from "../../ui/dialogs/stores";
import { fileNameOf, relativeToRoot } from "../../ui/paths";
import { resourcePathOfKey } from "./mainStage";
import type { ResourceActions } from "./resourceTabs";
import { diskAlerts, tabClose } from "./windowDocuments";

/** The longest the panel's following of a tab's activation waits for the document's paint. */
const REVEAL_AFTER_PAINT_MS = 100;

/** The path as written relative to the workspace root that holds it; the file name otherwise. */
export function relativeToWorkspace(path: string, root: string | null): string {
  return (root ? relativeToRoot(path, root) : null) || fileNameOf(path);
}

export interface DocumentViews {
  tabBar: EditorTabBarProps;
  documentList: DocumentListProps;
  emptyState: DocumentEmptyStateProps;
  closeActive(): void;
  closeAll(): void;
}

/** What the frame does beside the session when tabs and rows ask for it. */
export interface DocumentViewActions {
  /** A document became the active tab through the tab strip. */
  afterActivation(id: string): void;
  /** Shows the tab's document or file in the left panel. */
  revealInPanel(key: string): void;
  copyReferences(paths: readonly string[]): void;
}

export function useDocumentViews(
  session: DocumentSessionApi,
  resources: ResourceActions,
  toggleSource: () => void,
  actions: DocumentViewActions,
): DocumentViews {
  const { t } = useTranslation();
  const { modal } = App.useApp();
  const closeAsking =
    useSyncExternalStore(tabClose.dialog.subscribe, tabClose.dialog.get, tabClose.dialog.get) !== null;
  const outsideChange = useSyncExternalStore(diskAlerts.subscribe, diskAlerts.snapshot, diskAlerts.snapshot) !== null;
  const settingsOpen = useSettingsOpen();
  const relativePathOf = (path: string) =>
    workspacePort().workspaceRelativePath(path) ?? relativeToWorkspace(path, workspacePort().findWorkspaceRoot(path));

  const closeKey = (key: string) => {
    const path = resourcePathOfKey(key);
    if (path !== null) void resources.closeResources([path]);
    else void tabClose.closeTab(key);
  };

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

  const tabBar: EditorTabBarProps = {
    workset: session.workset,
    documents: session.documents,
    shortcutsDisabled: closeAsking || outsideChange || settingsOpen,
    // Only what the editor holds for the active document: the tabs render as
    // a switch begins, while the editor still holds the document being left.
    activeEditorDirty:
      editorPort().editorManager.getRenderedDocId() === session.workset.activeKey &&
      editorPort().editorManager.isEditorDirty(),
    onActivate: (key) => {
      const path = resourcePathOfKey(key);
      if (path !== null) return resources.openResourceTab(path).then(() => "opened" as const);
      // The panel follows the activation after the switched document's
      // paint: its reveal renders the frame again (the list, the tabs, the
      // status bar) and scrolls the list, which in the click's task held the
      // document's first frame back by some 40-50 ms.
      return session.switchDocument(key).then((outcome) => {
        if (outcome === "opened") void afterPaint(REVEAL_AFTER_PAINT_MS).then(() => actions.afterActivation(key));
        return outcome;
      });
    },
    onClose: closeKey,
    onCloseOthers: (key) => void tabClose.closeOthers(key),
    onCloseToRight: (key) => void tabClose.closeToRight(key),
    onCloseSaved: () => void tabClose.closeSaved(),
    onCloseAll: () => void tabClose.closeAll(),
    onKeepOpen: (key) => session.keepTabOpen(key),
    onTogglePin: (key) => void session.toggleTabPinned(key),
    onMove: (key, target, where) => void session.moveTab(key, target, where),
    onRename: (key, name) => {
      const path = resourcePathOfKey(key);
      return path !== null ? resources.renameResource(path, name) : session.renameDocument(key, name);
    },
    onSave: (key) => void editorPort().editorManager.requestSave(key),
    onReopenClosed: () => void session.reopenClosedTab(),
    onRevealInPanel: actions.revealInPanel,
    relativePathOf,
  };

  const documentList: DocumentListProps = {
    documents: session.documents,
    activeDocId: session.activeDocId,
    onCreate: () => void session.createDocument(),
    onImport: () => void session.importDocument(),
    onSelect: (id) => session.switchDocument(id, { preview: true }),
    onClose: (id) => void tabClose.closeTab(id),
    onToggleSourceView: () => toggleSource(),
    onRename: (id, name) => session.renameDocument(id, name),
    onDeleteOne: (id) => removal([id], session.deleteDocuments),
    onDeleteMany: (ids) => removal(ids, session.deleteDocuments),
    onRemoveMany: (ids) => removal(ids, session.removeDocumentsFromList),
    onExportOne: (id) => session.exportMarkdownById(id),
    onExportHtml: (id) => void exportPublishPort().exportSingleHtml(id),
    onExportMany: (ids) => void exportPublishPort().exportMany(ids),
    onExportAll: () => void exportPublishPort().exportMany(session.documents.map((d) => d.id)),
    onCopyReference: (paths) => actions.copyReferences(paths),
    canOpenWithSystem: (path) => workspacePort().canOpenWithSystem(path),
    onOpenWithSystem: (path) => void workspacePort().openWithSystem(path),
    onRestorePreviousVersion: (id) => void session.restorePreviousVersion(id),
    onCheckPreviousVersion: session.hasPreviousVersion,
    relativePathOf,
  };

  const emptyState: DocumentEmptyStateProps = {
    onCreate: () => void session.createDocument().catch(() => undefined),
    onImport: () => void session.importDocument().catch(() => undefined),
    onLoadSample: () => void session.createSampleDocument().catch(() => undefined),
    hasDocuments: session.documents.length > 0,
  };

  return {
    tabBar,
    documentList,
    emptyState,
    closeActive: () => {
      const id = session.getActiveDocId();
      if (id !== null && resourcePathOfKey(session.workset.activeKey) === null) void tabClose.closeTab(id);
    },
    closeAll: () => void tabClose.closeAll(),
  };
}
