// The workspace flows the sidebar starts: open a folder or a description
// file, reopen a recent or the last active one, save as, add and remove a
// folder, refresh, change the tree order, close; and following a change
// another window made. Flows of one window run one after the other; an open
// the user starts makes a slower automatic reopening give way.
import type { WorkspaceCommands } from "./commands";
import { isStaleWorkspaceError, workspaceErrorCode } from "./errors";
import { fileNameOf } from "../ui/paths";
import type { RecentWorkspaces } from "./recents";
import { sameLease, type ActionSnapshot, type WorkspaceStore } from "./store";
import type { ConfigWithLease, ResolvedWorkspaceConfig, SortKey, WorkspaceLease } from "./types";
import { createSerialQueue } from "./serialQueue";

export const WORKSPACE_FILE_FILTER = { name: "ravloMD Workspace", extensions: ["json"] };
export const WORKSPACE_SAVE_NAME = "workspace.ravlo-workspace.json";

export interface WorkspaceLifecycleDeps {
  store: WorkspaceStore;
  commands: Pick<
    WorkspaceCommands,
    "openFolder" | "openConfig" | "current" | "activateConfig" | "addFolder" | "removeFolder" | "saveAs" | "close"
  >;
  recents: RecentWorkspaces;
  /** The folder picker; it also grants the folder and everything below it. */
  pickFolder(): Promise<string | null>;
  pickWorkspaceFile(): Promise<string | null>;
  pickSavePath(defaultName: string): Promise<string | null>;
  confirm(text: string): Promise<boolean>;
  grantDirScope(path: string): Promise<boolean>;
  treeSort(): SortKey;
  setTreeSort(sort: SortKey): void;
  text(key: string): string;
}

export function createWorkspaceLifecycle(deps: WorkspaceLifecycleDeps) {
  const { store, commands, recents } = deps;
  const inQueue = createSerialQueue();
  let openSeq = 0;
  let restoring: Promise<void> | null = null;

  const generation = () => store.getWorkspaceState().lease?.generation ?? 0;
  const showUnlessStale = (error: unknown) => {
    if (!isStaleWorkspaceError(error)) store.setWorkspaceError(error);
  };

  async function grantFolders(config: ResolvedWorkspaceConfig): Promise<void> {
    for (const folder of config.folders) {
      if (!(await deps.grantDirScope(folder.path))) throw new Error(deps.text("shell:workspace.scopeGrantFailed"));
    }
  }

  async function adoptWorkspace(
    config: ResolvedWorkspaceConfig,
    record: { path: string; workspaceId: string; name: string },
    lease: WorkspaceLease,
  ): Promise<void> {
    store.cancelPendingRescans();
    await store.applyWorkspace(config, lease);
    if (!store.isCurrentLease(lease)) return;
    void recents.rememberActiveWorkspace(config.configPath);
    void store.restartWatch();
    void recents.addRecentWorkspace(record);
  }

  async function afterLifecycleChange(answer: ConfigWithLease): Promise<void> {
    await store.applyWorkspace(answer.config, answer.lease);
    void recents.rememberActiveWorkspace(answer.config.configPath);
    void store.restartWatch();
  }

  /** Adds or removes a root: the picture follows the answer, the recents stay as they are. */
  async function changeRoots(
    path: string,
    snapshot: ActionSnapshot,
    change: () => Promise<ConfigWithLease>,
  ): Promise<void> {
    store.cancelPendingRescans(path);
    await inQueue(async () => {
      try {
        await afterLifecycleChange(await change());
      } catch (e) {
        store.reportActionError(snapshot, e);
      }
    });
  }

  async function openWorkspaceFolder(): Promise<void> {
    const folder = await deps.pickFolder().catch((e: unknown) => {
      showUnlessStale(e);
      return null;
    });
    if (!folder) return;
    openSeq += 1;
    await inQueue(async () => {
      try {
        const config = await commands.openFolder(folder);
        await grantFolders(config);
        const lease = await commands.activateConfig(config.configPath, generation(), config);
        await adoptWorkspace(
          config,
          { path: config.configPath, workspaceId: config.id, name: fileNameOf(folder) },
          lease,
        );
      } catch (e) {
        showUnlessStale(e);
      }
    });
  }

  function openWorkspaceFile(path: string, expectedOpenSeq?: number): Promise<boolean> {
    if (expectedOpenSeq === undefined) {
      openSeq += 1;
      expectedOpenSeq = openSeq;
    }
    const mine = expectedOpenSeq;
    const valid = () => openSeq === mine;
    return inQueue(async () => {
      if (!valid()) return false;
      try {
        const config = await commands.openConfig(path);
        if (!valid()) return false;
        await grantFolders(config);
        if (!valid()) return false;
        const lease = await commands.activateConfig(config.configPath, generation(), config);
        if (!valid()) return false;
        const name = config.folders.length === 1 ? fileNameOf(config.folders[0]!.path) : fileNameOf(path);
        await adoptWorkspace(config, { path: config.configPath, workspaceId: config.id, name }, lease);
        return true;
      } catch (e) {
        if (valid()) showUnlessStale(e);
        return false;
      }
    });
  }

  async function pickWorkspaceFile(): Promise<void> {
    const path = await deps.pickWorkspaceFile().catch((e: unknown) => {
      showUnlessStale(e);
      return null;
    });
    if (path) await openWorkspaceFile(path);
  }

  /** Applies what the native side has open; answers whether it had one. */
  async function followWorkspaceChange(): Promise<boolean> {
    return inQueue(async () => {
      let answer: ConfigWithLease | null;
      try {
        answer = await commands.current();
      } catch (e) {
        store.setWorkspaceError(e);
        return false;
      }
      const s = store.getWorkspaceState();
      if (answer === null) {
        if (s.lease) {
          store.cancelPendingRescans();
          store.resetStore();
          void store.restartWatch();
        }
        return false;
      }
      const shown =
        sameLease(s.lease, answer.lease) &&
        s.configPath === answer.config.configPath &&
        s.roots.length === answer.config.folders.length &&
        s.roots.every((r, i) => r.path === answer.config.folders[i]!.path);
      if (!shown) {
        store.cancelPendingRescans();
        await store.applyWorkspace(answer.config, answer.lease);
      }
      void store.restartWatch();
      return true;
    });
  }

  /**
   * Shows the workspace when this window has none: the one another window
   * has open, else the last active one. Shares a run already under way.
   */
  function restoreLastWorkspace(): Promise<void> {
    if (store.getWorkspaceState().roots.length > 0) return Promise.resolve();
    if (!restoring) {
      restoring = (async () => {
        const seq = openSeq;
        // One workspace is active for the whole program: when another window
        // has one open, this window joins it instead of reopening the last
        // one under a generation that can only be refused as stale.
        if (await followWorkspaceChange()) return;
        if (openSeq !== seq) return;
        const path = await recents.readLastActiveWorkspace();
        if (!path || openSeq !== seq) return;
        const opened = await openWorkspaceFile(path, seq);
        if (!opened && openSeq === seq) await recents.forgetActiveWorkspace();
      })().finally(() => {
        restoring = null;
      });
    }
    return restoring;
  }

  async function saveWorkspaceAs(): Promise<void> {
    if (store.getWorkspaceState().roots.length === 0) return;
    const snapshot = store.tryCaptureWorkspaceAction();
    if (!snapshot) return;
    let path: string | null;
    try {
      path = await deps.pickSavePath(WORKSPACE_SAVE_NAME);
    } catch (e) {
      store.reportActionError(snapshot, e);
      return;
    }
    if (!path || !store.isActionCurrent(snapshot)) return;
    const target = path;
    const save = (overwrite: boolean) =>
      inQueue(async () => {
        const answer = await commands.saveAs(target, overwrite, snapshot.lease);
        const { config } = answer;
        const name = config.folders.length === 1 ? fileNameOf(config.folders[0]!.path) : fileNameOf(config.configPath);
        await adoptWorkspace(config, { path: config.configPath, workspaceId: config.id, name }, answer.lease);
      });
    try {
      await save(false);
    } catch (e) {
      if (workspaceErrorCode(e) !== "targetExists") return store.reportActionError(snapshot, e);
      if (!(await deps.confirm(deps.text("shell:workspace.overwriteConfirm")))) return;
      try {
        await save(true);
      } catch (again) {
        store.reportActionError(snapshot, again);
      }
    }
  }

  async function addWorkspaceFolder(): Promise<void> {
    if (store.getWorkspaceState().roots.length === 0) {
      store.setWorkspaceError(deps.text("shell:workspace.needRootOrNew"));
      return;
    }
    const snapshot = store.tryCaptureWorkspaceAction();
    if (!snapshot) return;
    let folder: string | null;
    try {
      folder = await deps.pickFolder();
    } catch (e) {
      store.reportActionError(snapshot, e);
      return;
    }
    if (!folder) return;
    const picked = folder;
    await changeRoots(picked, snapshot, () => commands.addFolder(picked, snapshot.lease));
  }

  function removeWorkspaceFolder(path: string, snapshot: ActionSnapshot): Promise<void> {
    return changeRoots(path, snapshot, () => commands.removeFolder(path, snapshot.lease));
  }

  async function refreshWorkspace(): Promise<void> {
    const lease = store.requireWorkspaceLease();
    const s = store.getWorkspaceState();
    await store.applyWorkspace(
      {
        configPath: s.configPath ?? "",
        id: s.configId ?? lease.configId,
        folders: s.roots.map((r) => ({ path: r.path, name: r.name })),
        settings: s.settings,
      },
      lease,
    );
    if (store.isCurrentLease(lease)) await store.restartWatch();
  }

  async function setWorkspaceTreeSort(sort: SortKey): Promise<void> {
    if (deps.treeSort() === sort) return;
    const snapshot = store.tryCaptureWorkspaceAction();
    deps.setTreeSort(sort);
    if (!snapshot) return;
    const lease = snapshot.lease;
    await Promise.all(snapshot.roots.map((root) => store.rescanRoot(root, lease)));
  }

  async function closeWorkspace(): Promise<void> {
    openSeq += 1;
    const snapshot = store.tryCaptureWorkspaceAction();
    if (!snapshot) return;
    store.cancelPendingRescans();
    await inQueue(async () => {
      try {
        await commands.close(snapshot.lease);
        if (!store.isCurrentLease(snapshot.lease)) return;
        store.resetStore();
        void recents.forgetActiveWorkspace();
        void store.restartWatch();
      } catch (e) {
        store.reportActionError(snapshot, e);
      }
    });
  }

  return {
    openWorkspaceFolder,
    openWorkspaceFile,
    pickWorkspaceFile,
    openRecentWorkspace: (record: { path: string }) => openWorkspaceFile(record.path),
    restoreLastWorkspace,
    followWorkspaceChange,
    saveWorkspaceAs,
    addWorkspaceFolder,
    removeWorkspaceFolder,
    refreshWorkspace,
    setWorkspaceTreeSort,
    closeWorkspace,
  };
}

export type WorkspaceLifecycle = ReturnType<typeof createWorkspaceLifecycle>;
