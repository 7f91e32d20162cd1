// The workspace as the page's frame takes it: the operations of the
// workspace port, and the two left-panel tabs and the quick-open host wired
// to this window's documents, the workspace tab also to the actions the frame
// hands it. The port is installed when this module loads.
import { useEffect, useState, useSyncExternalStore } from "react";
import { useDrafts } from "../documents/draftMap";
import { documentStore } from "../documents/wiring";
import { documentsPort } from "../ports/documents";
import { workspacePort, type WorkspaceTabProps } from "../ports/workspace";
import {
  createOpenFileSearchReplace,
  entries,
  lifecycle,
  searchRequest,
  store,
  workspaceErrorText,
  workspaceFileIO,
} from "./wiring";
import { useObservable } from "./views/hooks";
import { openQuickOpen, QuickOpen } from "./views/QuickOpen";
import { WorkspacePane } from "./views/WorkspacePane";
import { WorkspaceSearchPanel } from "./views/WorkspaceSearchPanel";
import { scopedLog } from "../base/logger";
const log = scopedLog("workspace");

workspacePort.install({
  isInWorkspaceTree: (path) => store.treeContainsPath(path),
  findWorkspaceRoot: (path) => store.findWorkspaceRoot(path),
  restoreLastWorkspace: lifecycle.restoreLastWorkspace,
  openFolderAsWorkspace: lifecycle.openWorkspaceFolder,
  renameWorkspaceResource: entries.renameKeepingExtension,
  workspaceErrorText,
  QuickOpen,
  WorkspaceStore: {
    get: store.getWorkspaceState,
    set: () => log.warn("工作区状态只能由工作区自己修改，已忽略外部写入"),
    subscribe: store.subscribeWorkspace,
  },
  workspaceRelativePath: entries.workspaceRelativePath,
  canOpenWithSystem: entries.canOpenWithSystem,
  openWithSystem: entries.openWithSystem,
  workspaceFileIO: () => workspaceFileIO,
  createOpenFileSearchReplace,
  openQuickOpen,
  WorkspacePane,
  WorkspaceSearchPanel,
});

const openFile = (path: string, options?: { preview?: boolean; revealSourceLine?: number }) =>
  void documentsPort()
    .openFileByPath(path, options)
    .catch((e: unknown) => log.warn("打开文件失败:", path, e));

/** The file path of the window's active document. */
function useActiveFilePath(): string | null {
  const session = documentsPort().sessionStore;
  const activeId = useSyncExternalStore(
    session.subscribe,
    () => session.get().activeDocId,
    () => session.get().activeDocId,
  );
  const [path, setPath] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    if (activeId === null) setPath(null);
    else void documentStore.getDocPath(activeId).then((p) => live && setPath(p));
    return () => {
      live = false;
    };
  }, [activeId]);
  return path;
}

/** The file paths of this window's documents that hold unsaved text. */
function useDraftPaths(): ReadonlySet<string> {
  const drafts = useDrafts();
  const [paths, setPaths] = useState<ReadonlySet<string>>(new Set());
  useEffect(() => {
    let live = true;
    void Promise.all([...drafts.keys()].map((id) => documentStore.getDocPath(id))).then((found) => {
      if (live) setPaths(new Set(found.filter((p): p is string => p !== null)));
    });
    return () => {
      live = false;
    };
  }, [drafts]);
  return paths;
}

export function WorkspaceTab({ active, reveal, actions }: WorkspaceTabProps) {
  const activeFilePath = useActiveFilePath();
  const draftPaths = useDraftPaths();
  useEffect(() => {
    if (active) void lifecycle.restoreLastWorkspace();
  }, [active]);
  const { activePath, onSearchInFolder, ...frameActions } = actions ?? {};
  return (
    <WorkspacePane
      {...frameActions}
      active={active}
      activeFilePath={activePath !== undefined ? activePath : activeFilePath}
      revealPath={reveal}
      onOpenFile={openFile}
      isEditingPath={(path) => path === activeFilePath || draftPaths.has(path)}
      isDirtyPath={(path) => draftPaths.has(path)}
      onSearchInFolder={(scope, generation) => {
        searchRequest.set({ scope, generation });
        onSearchInFolder?.(scope, generation);
      }}
    />
  );
}

export function SearchTab({ active }: { active: boolean }) {
  const request = useObservable(searchRequest);
  return (
    <WorkspaceSearchPanel
      active={active}
      request={request}
      onClearScope={() => searchRequest.set(null)}
      onOpenFile={openFile}
      onOpenFolder={() => void lifecycle.openWorkspaceFolder()}
    />
  );
}

export function QuickOpenHost() {
  return <QuickOpen onOpenFile={(path) => openFile(path, { preview: true })} />;
}
