// This window's picture of the process's active workspace: the lease it acts
// with, the description, and every root's scanned tree. Results that arrive
// after the picture moved on (an older apply, a superseded scan of a root, a
// lease no longer held) are dropped. Watching follows the picture: events of
// another workspace or of an older watcher are ignored, and each changed root
// is scanned again 250 ms after its last event.
import { createObservable } from "../base/observable";
import type { WorkspaceCommands } from "./commands";
import { formatWorkspaceError, PAGE_ERROR, workspaceError, workspaceErrorCode, type TextLookup } from "./errors";
import { fileNameOf, findRootOf, pathKey } from "../ui/paths";
import type { ConfigFolder, ResolvedWorkspaceConfig, ScanResult, SortKey, TreeNode, WorkspaceLease } from "./types";

export const RESCAN_DELAY_MS = 250;

export interface RootEntry {
  path: string;
  name: string;
  tree: TreeNode | null;
  truncated: boolean;
  unreadable: string[];
}

export interface WorkspaceState {
  roots: RootEntry[];
  configPath: string | null;
  configId: string | null;
  lease: WorkspaceLease | null;
  treeEpoch: number;
  settings: unknown;
  truncated: boolean;
  unreadable: string[];
  scanning: boolean;
  watchActive: boolean;
  error: string | null;
  watchError: string | null;
}

export interface ActionSnapshot {
  lease: WorkspaceLease;
  roots: string[];
  treeEpoch: number;
}

export const INITIAL_WORKSPACE_STATE: WorkspaceState = Object.freeze({
  roots: [],
  configPath: null,
  configId: null,
  lease: null,
  treeEpoch: 0,
  settings: null,
  truncated: false,
  unreadable: [],
  scanning: false,
  watchActive: false,
  error: null,
  watchError: null,
}) as WorkspaceState;

export interface WorkspaceStoreDeps {
  commands: Pick<WorkspaceCommands, "scan" | "watchStart" | "watchStop">;
  /** Subscribes to a native event; the answer unsubscribes. */
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  treeSort(): SortKey;
  lookupText: TextLookup;
  text(key: string): string;
  /** Tells the data collections which workspace is open (null: none). */
  setCollectionScope?(configId: string | null): void;
}

export const sameLease = (a: WorkspaceLease | null | undefined, b: WorkspaceLease | null | undefined) =>
  !!a && !!b && a.configId === b.configId && a.generation === b.generation;

const samePaths = (a: readonly string[], b: readonly string[]) =>
  a.length === b.length && a.every((p, i) => p === b[i]);

export function hasOpenWorkspace(state: WorkspaceState): boolean {
  return state.lease !== null && state.roots.length > 0;
}

function totals(roots: RootEntry[]): Pick<WorkspaceState, "truncated" | "unreadable"> {
  return { truncated: roots.some((r) => r.truncated), unreadable: roots.flatMap((r) => r.unreadable) };
}

type Settled<T> = { ok: true; value: T } | { ok: false; error: unknown };
const settle = <T>(p: Promise<T>): Promise<Settled<T>> =>
  p.then(
    (value) => ({ ok: true as const, value }),
    (error: unknown) => ({ ok: false as const, error }),
  );

export function createWorkspaceStore(deps: WorkspaceStoreDeps) {
  const state = createObservable<WorkspaceState>(INITIAL_WORKSPACE_STATE);
  const patch = (change: Partial<WorkspaceState>) => state.set((s) => ({ ...s, ...change }));
  const format = (error: unknown) => formatWorkspaceError(error, deps.lookupText);

  let applySeq = 0;
  let scanCounter = 0;
  const latestScan = new Map<string, number>();
  let acceptedWatchGen = 0;
  const rescanTimers = new Map<string, ReturnType<typeof setTimeout>>();

  let nodeIndex: { roots: RootEntry[]; paths: Set<string> } | null = null;

  const startScan = (root: string) => {
    scanCounter += 1;
    latestScan.set(root, scanCounter);
    return scanCounter;
  };
  const scanTree = (root: string, lease: WorkspaceLease) => deps.commands.scan(root, deps.treeSort(), lease);
  const isCurrentLease = (lease: WorkspaceLease | null | undefined) => sameLease(state.get().lease, lease);

  function setWorkspaceError(error: unknown): void {
    patch({ scanning: false, error: format(error) });
  }

  const nameOf = (folder: ConfigFolder, tree?: TreeNode | null) => folder.name || tree?.name || fileNameOf(folder.path);
  const fromScan = (folder: ConfigFolder, result: ScanResult): RootEntry => ({
    path: folder.path,
    name: nameOf(folder, result.roots[0]),
    tree: result.roots[0] ?? null,
    truncated: result.truncated,
    unreadable: result.unreadable,
  });

  async function applyWorkspace(config: ResolvedWorkspaceConfig, lease: WorkspaceLease): Promise<void> {
    let seq: number;
    const started = new Map<string, number>();
    const folders = config.folders;
    try {
      applySeq += 1;
      seq = applySeq;
      const s = state.get();
      const treeEpoch = sameLease(s.lease, lease) ? s.treeEpoch : s.treeEpoch + 1;
      for (const f of folders) started.set(f.path, startScan(f.path));
      for (const path of [...latestScan.keys()]) if (!folders.some((f) => f.path === path)) latestScan.delete(path);
      const roots = folders.map((f): RootEntry => {
        const old = s.roots.find((r) => r.path === f.path);
        return {
          path: f.path,
          name: f.name || old?.name || fileNameOf(f.path),
          tree: old?.tree ?? null,
          truncated: old?.truncated ?? false,
          unreadable: old?.unreadable ?? [],
        };
      });
      state.set({
        ...s,
        configId: lease.configId,
        lease,
        treeEpoch,
        configPath: config.configPath,
        settings: config.settings ?? null,
        roots,
        ...totals(roots),
        scanning: true,
        error: null,
      });
      deps.setCollectionScope?.(lease.configId);
    } catch (e) {
      if (isCurrentLease(lease)) setWorkspaceError(e);
      return;
    }
    try {
      const results = await Promise.all(folders.map((f) => settle(scanTree(f.path, lease))));
      if (applySeq !== seq || !isCurrentLease(lease)) return;
      const present = state.get().roots;
      const presentOf = (f: ConfigFolder): RootEntry =>
        present.find((r) => r.path === f.path) ?? {
          path: f.path,
          name: nameOf(f),
          tree: null,
          truncated: false,
          unreadable: [],
        };
      const errors: string[] = [];
      const failure = (f: ConfigFolder, error: unknown) => errors.push(`${nameOf(f)}：${format(error)}`);
      let roots: RootEntry[];
      if (folders.some((f) => latestScan.get(f.path) !== started.get(f.path))) {
        roots = folders.map((f, i) => {
          const r = results[i]!;
          if (latestScan.get(f.path) !== started.get(f.path)) return presentOf(f);
          if (!r.ok) {
            failure(f, r.error);
            return presentOf(f);
          }
          return fromScan(f, r.value);
        });
      } else if (results.length > 0 && results.every((r) => !r.ok)) {
        roots = present;
        for (const r of results) if (!r.ok) errors.push(format(r.error));
      } else {
        roots = folders.map((f, i) => {
          const r = results[i]!;
          if (r.ok) return fromScan(f, r.value);
          failure(f, r.error);
          return { path: f.path, name: nameOf(f), tree: null, truncated: false, unreadable: [] };
        });
      }
      patch({ roots, ...totals(roots), error: errors.length > 0 ? errors.join("；") : null, scanning: false });
    } catch {
      // The picture stays as the first step left it; the next change redraws it.
    }
  }

  async function rescanRoot(root: string, lease: WorkspaceLease): Promise<void> {
    if (!state.get().roots.some((r) => r.path === root) || !isCurrentLease(lease)) return;
    const mine = startScan(root);
    let result: ScanResult;
    try {
      result = await scanTree(root, lease);
    } catch {
      return;
    }
    if (!isCurrentLease(lease) || latestScan.get(root) !== mine) return;
    state.set((s) => {
      const roots = s.roots.map((r) =>
        r.path === root
          ? { ...r, tree: result.roots[0] ?? null, truncated: result.truncated, unreadable: result.unreadable }
          : r,
      );
      return { ...s, roots, ...totals(roots) };
    });
  }

  function resetStore(): void {
    applySeq += 1;
    latestScan.clear();
    state.set(INITIAL_WORKSPACE_STATE);
    deps.setCollectionScope?.(null);
  }

  // --- action snapshots -----------------------------------------------------

  function requireWorkspaceLease(): WorkspaceLease {
    const lease = state.get().lease;
    if (!lease) throw workspaceError(PAGE_ERROR.noActiveWorkspace);
    return lease;
  }

  function captureWorkspaceAction(): ActionSnapshot {
    const lease = requireWorkspaceLease();
    const s = state.get();
    return { lease, roots: s.roots.map((r) => r.path), treeEpoch: s.treeEpoch };
  }

  /** An action snapshot, or null when no workspace is open. */
  function tryCaptureWorkspaceAction(): ActionSnapshot | null {
    return state.get().lease ? captureWorkspaceAction() : null;
  }

  const isActionCurrent = (snapshot: ActionSnapshot) => {
    const s = state.get();
    return sameLease(s.lease, snapshot.lease) && s.treeEpoch === snapshot.treeEpoch;
  };

  function assertActionCurrent(snapshot: ActionSnapshot): void {
    if (!isActionCurrent(snapshot)) throw workspaceError(PAGE_ERROR.actionStale);
  }

  function reportActionError(snapshot: ActionSnapshot | null, error: unknown): void {
    if (snapshot && !isActionCurrent(snapshot)) return;
    if (workspaceErrorCode(error) === "staleWorkspace") return;
    setWorkspaceError(error);
  }

  // --- watching ---------------------------------------------------------------

  let watchTail: Promise<void> = Promise.resolve();
  let watchRequest = 0;
  let listening: Promise<void> | null = null;
  let unlisteners: Array<() => void> = [];

  function cancelPendingRescans(path?: string): void {
    if (path === undefined) {
      for (const timer of rescanTimers.values()) clearTimeout(timer);
      rescanTimers.clear();
      return;
    }
    const key = pathKey(path);
    clearTimeout(rescanTimers.get(key));
    rescanTimers.delete(key);
  }

  function acceptGeneration(gen: unknown): boolean {
    if (typeof gen !== "number") return true;
    if (gen > acceptedWatchGen) acceptedWatchGen = gen;
    return gen === acceptedWatchGen;
  }

  function onWorkspaceChanged(payload: unknown): void {
    const p = (payload ?? {}) as { workspaceId?: unknown; roots?: unknown; gen?: unknown };
    const s = state.get();
    if (!s.lease || p.workspaceId !== s.configId || !acceptGeneration(p.gen)) return;
    const lease = s.lease;
    for (const path of Array.isArray(p.roots) ? p.roots : []) {
      if (typeof path !== "string") continue;
      const key = pathKey(path);
      clearTimeout(rescanTimers.get(key));
      rescanTimers.set(
        key,
        setTimeout(() => {
          rescanTimers.delete(key);
          const root = state.get().roots.find((r) => pathKey(r.path) === key);
          if (root) void rescanRoot(root.path, lease);
        }, RESCAN_DELAY_MS),
      );
    }
  }

  function onWatchError(payload: unknown): void {
    const p = (payload ?? {}) as { workspaceId?: unknown; gen?: unknown; message?: unknown };
    if (p.workspaceId !== undefined && p.workspaceId !== state.get().configId) return;
    if (!acceptGeneration(p.gen)) return;
    patch({
      watchActive: false,
      watchError: typeof p.message === "string" ? format(p.message) : deps.text("shell:workspace.watchUnavailable"),
    });
  }

  function stopListening(): void {
    for (const off of unlisteners) off();
    unlisteners = [];
    listening = null;
  }

  function ensureListening(): Promise<void> {
    if (!listening) {
      listening = Promise.all([
        deps.listen("workspace-changed", onWorkspaceChanged),
        deps.listen("workspace-watch-error", onWatchError),
      ]).then(
        (offs) => {
          unlisteners = offs;
        },
        () => {
          stopListening();
        },
      );
    }
    return listening;
  }

  async function runWatch(): Promise<void> {
    const s = state.get();
    if (!s.lease || s.roots.length === 0) {
      cancelPendingRescans();
      await deps.commands.watchStop().catch(() => undefined);
      stopListening();
      acceptedWatchGen = 0;
      patch({ watchActive: false, error: null, watchError: null });
      return;
    }
    const lease = s.lease;
    const roots = s.roots.map((r) => r.path);
    const unchanged = () => {
      const now = state.get();
      return (
        sameLease(now.lease, lease) &&
        samePaths(
          now.roots.map((r) => r.path),
          roots,
        )
      );
    };
    await ensureListening();
    if (!unchanged()) return;
    try {
      const answer = await deps.commands.watchStart(lease);
      if (!unchanged()) return;
      if (answer.ok) {
        acceptedWatchGen = Math.max(acceptedWatchGen, answer.gen);
        patch({ watchActive: true, watchError: null });
      } else {
        acceptedWatchGen = 0;
        patch({
          watchActive: false,
          watchError: answer.error ? format(answer.error) : deps.text("shell:workspace.watchUnavailable"),
        });
      }
    } catch (e) {
      if (unchanged()) patch({ watchActive: false, watchError: format(e) });
    }
  }

  /** Restarts watching for the current picture; of several queued requests only the latest runs. */
  function restartWatch(): Promise<void> {
    watchRequest += 1;
    const mine = watchRequest;
    watchTail = watchTail.then(() => (mine === watchRequest ? runWatch() : undefined)).catch(() => undefined);
    return watchTail;
  }

  // --- reading ----------------------------------------------------------------

  function treeContainsPath(path: string): boolean {
    const roots = state.get().roots;
    if (!nodeIndex || nodeIndex.roots !== roots) {
      const paths = new Set<string>();
      const visit = (node: TreeNode) => {
        paths.add(node.path);
        for (const child of node.children) visit(child);
      };
      for (const r of roots) if (r.tree) visit(r.tree);
      nodeIndex = { roots, paths };
    }
    return nodeIndex.paths.has(path);
  }

  return {
    state,
    getWorkspaceState: state.get,
    subscribeWorkspace: state.subscribe,
    applyWorkspace,
    rescanRoot,
    resetStore,
    setWorkspaceError,
    clearErrors: () => patch({ error: null, watchError: null }),
    formatWorkspaceError: format,
    isCurrentLease,
    requireWorkspaceLease,
    captureWorkspaceAction,
    tryCaptureWorkspaceAction,
    isActionCurrent,
    assertActionCurrent,
    reportActionError,
    cancelPendingRescans,
    restartWatch,
    treeContainsPath,
    findWorkspaceRoot: (path: string, roots: readonly string[] = state.get().roots.map((r) => r.path)) =>
      findRootOf(path, roots),
  };
}

export type WorkspaceStore = ReturnType<typeof createWorkspaceStore>;
