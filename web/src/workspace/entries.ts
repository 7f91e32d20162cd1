// Creating, deleting, copying, importing, renaming and moving workspace
// entries from the page. Every operation runs against an action snapshot of
// the store and gives up silently when the workspace changed under it. A
// move or rename goes through the document library's relocation, so open and
// known documents follow the entry; when the library cannot follow, the move
// is undone through the native compensation. The page never deletes
// anything to finish a move: when the native side is not sure the source is
// gone, or the undo did not succeed, both copies stay and the user is told
// where they are.
import type { RelocateResult } from "../documents/documentStore";
import { KEPT_VERSION_SUFFIX } from "../documents/fileRepository";
import { isExecutablePath } from "../documents/linkTarget";
import type { WorkspaceFileIOPort as WorkspaceFileIO } from "../ports/workspace";
import type { WorkspaceCommands } from "./commands";
import { PAGE_ERROR, workspaceError } from "./errors";
import { fileNameOf, folderOf, joinPath, relativeToRoot } from "../ui/paths";
import {
  applyReferenceRewrites,
  collectReferenceCandidates,
  mergePlans,
  referenceNoticeLines,
  type ReferenceIO,
  type ReferenceOutcome,
  type ReferencePlan,
} from "./references";
import type { ReferenceMove } from "./referenceText";
import type { ActionSnapshot, WorkspaceStore } from "./store";
import type { ImportItem, MoveResult, SearchOpts, WorkspaceLease } from "./types";

export const NOTICE_KEY_MOVE = "workspace-move-partial";
export const NOTICE_KEY_REF_FIX = "workspace-ref-fix";

export interface MoveOptions {
  isDir: boolean;
  rewrite: boolean;
  io: WorkspaceFileIO;
}

export interface EntryDeps {
  store: WorkspaceStore;
  commands: Pick<
    WorkspaceCommands,
    | "createEntry"
    | "deleteEntry"
    | "copyEntry"
    | "importFiles"
    | "renameEntry"
    | "moveEntry"
    | "settleMove"
    | "compensateMove"
    | "search"
  >;
  /** The document library's relocation of every document at or below `from`. */
  relocate(
    from: string,
    to: string,
    move: (from: string, to: string) => Promise<boolean>,
    undo: (to: string, from: string) => Promise<boolean>,
  ): Promise<RelocateResult>;
  /** File operations for the kept previous version beside a document. */
  files: { exists(path: string): Promise<boolean>; rename(from: string, to: string): Promise<void> };
  pickFiles(defaultFolder: string): Promise<string[] | string | null>;
  writeClipboard(text: string): Promise<void>;
  revealInFolder(path: string): Promise<boolean>;
  openWithSystem(path: string): Promise<boolean>;
  warn(title: string, key: string): void;
  text(key: string, vars?: Record<string, string | number>): string;
}

const LITERAL: SearchOpts = { caseSensitive: false, regex: false, wholeWord: false };

export function createEntryOperations(deps: EntryDeps) {
  const { store, commands } = deps;
  const batches = new Map<string, { depth: number; roots: Set<string>; lease: WorkspaceLease }>();
  const batchKey = (lease: WorkspaceLease) => `${lease.configId}:${lease.generation}`;

  async function rescanAffectedRoots(paths: readonly string[], snapshot: ActionSnapshot): Promise<void> {
    if (!store.isActionCurrent(snapshot)) return;
    const roots = [
      ...new Set(paths.map((p) => store.findWorkspaceRoot(p, snapshot.roots)).filter((r): r is string => r !== null)),
    ];
    const batch = batches.get(batchKey(snapshot.lease));
    if (batch) {
      for (const r of roots) batch.roots.add(r);
      return;
    }
    await Promise.all(roots.map((r) => store.rescanRoot(r, snapshot.lease)));
  }

  async function runBatchedWrites<T>(snapshot: ActionSnapshot, action: () => Promise<T>): Promise<T> {
    const key = batchKey(snapshot.lease);
    let batch = batches.get(key);
    if (!batch) {
      batch = { depth: 0, roots: new Set(), lease: snapshot.lease };
      batches.set(key, batch);
    }
    batch.depth += 1;
    try {
      return await action();
    } finally {
      batch.depth -= 1;
      if (batch.depth === 0) {
        batches.delete(key);
        if (store.isActionCurrent(snapshot))
          await Promise.all([...batch.roots].map((r) => store.rescanRoot(r, snapshot.lease)));
      }
    }
  }

  async function simple<T>(
    snapshot: ActionSnapshot,
    run: () => Promise<T>,
    touched: (answer: T) => string[],
  ): Promise<T | null> {
    try {
      store.assertActionCurrent(snapshot);
      const answer = await run();
      await rescanAffectedRoots(touched(answer), snapshot);
      return answer;
    } catch (e) {
      store.reportActionError(snapshot, e);
      return null;
    }
  }

  const createWorkspaceEntry = (parent: string, name: string, isDir: boolean, snapshot: ActionSnapshot) =>
    simple(
      snapshot,
      () => commands.createEntry(parent, name, isDir, snapshot.lease),
      (path) => [path],
    );

  const deleteWorkspaceEntry = async (path: string, snapshot: ActionSnapshot) => {
    await simple(
      snapshot,
      () => commands.deleteEntry(path, snapshot.lease),
      () => [path],
    );
  };

  const copyWorkspaceEntry = (from: string, toDir: string, name: string, snapshot: ActionSnapshot) =>
    simple(
      snapshot,
      () => commands.copyEntry(from, toDir, name, snapshot.lease),
      (path) => [path],
    );

  async function importIntoWorkspace(items: ImportItem[], toDir: string, snapshot: ActionSnapshot): Promise<string[]> {
    if (items.length === 0) return [];
    try {
      store.assertActionCurrent(snapshot);
      const result = await commands.importFiles(items, toDir, snapshot.lease);
      store.assertActionCurrent(snapshot);
      await rescanAffectedRoots(result.written, snapshot);
      store.assertActionCurrent(snapshot);
      if (result.failed.length > 0) {
        const list = result.failed.map((f) => `${f.name}: ${f.message}`).join("；");
        store.setWorkspaceError(deps.text("shell:workspace.error.importFailed") + list);
      }
      return result.written;
    } catch (e) {
      store.reportActionError(snapshot, e);
      return [];
    }
  }

  async function pickImportFiles(folder: string, snapshot: ActionSnapshot): Promise<string[] | null> {
    if (!store.isActionCurrent(snapshot)) return null;
    try {
      const picked = await deps.pickFiles(folder);
      const list = picked === null ? [] : Array.isArray(picked) ? picked : [picked];
      return store.isActionCurrent(snapshot) && list.length > 0 ? list : null;
    } catch (e) {
      store.reportActionError(snapshot, e);
      return null;
    }
  }

  async function moveKeptVersion(from: string, to: string): Promise<void> {
    try {
      const source = from + KEPT_VERSION_SUFFIX;
      const target = to + KEPT_VERSION_SUFFIX;
      if ((await deps.files.exists(source)) && !(await deps.files.exists(target)))
        await deps.files.rename(source, target);
    } catch {
      // The kept version is a convenience; the move stands without it.
    }
  }

  async function relocateWithCompensation(
    from: string,
    to: string,
    snapshot: ActionSnapshot,
    nativeMove: () => Promise<MoveResult>,
  ): Promise<string> {
    let receipt: MoveResult | null = null;
    let preserved = false;
    let notified = false;
    let kept: unknown = undefined;
    const warnPreserved = () => {
      if (!receipt || !preserved || notified) return;
      notified = true;
      deps.warn(
        deps.text("shell:workspace.move.preservedForReview", { source: from, target: receipt.path }),
        NOTICE_KEY_MOVE,
      );
    };
    const fail = (error: unknown): never => {
      warnPreserved();
      throw error;
    };
    let result: RelocateResult;
    try {
      result = await deps.relocate(
        from,
        to,
        async () => {
          try {
            receipt = await nativeMove();
          } catch (e) {
            kept = e;
            return false;
          }
          await moveKeptVersion(from, receipt.path);
          return true;
        },
        async () => {
          const r = receipt;
          if (!r) return false;
          let back: boolean;
          try {
            back = await commands.compensateMove(r.compensationId);
          } catch (e) {
            preserved = true;
            kept = workspaceError(PAGE_ERROR.indexRecoveryFailed, e);
            return false;
          }
          // A move that could not be undone leaves the entry where it went; nothing is deleted to finish it.
          preserved = !back;
          if (back) await moveKeptVersion(r.path, from);
          return back;
        },
      );
    } catch (e) {
      return fail(kept ?? e);
    }
    if (kept !== undefined) return fail(kept);
    if (!result.ok) {
      const byReason: Record<string, string> = {
        "index-rolled-back": PAGE_ERROR.indexRolledBack,
        "index-failed": PAGE_ERROR.indexRecoveryFailed,
        "occupied-in-list": PAGE_ERROR.indexClaimsTarget,
      };
      return fail(workspaceError(byReason[result.reason ?? ""] ?? PAGE_ERROR.moveFailed));
    }
    const done = receipt as MoveResult | null;
    if (!done) return to;
    await commands.settleMove(done.compensationId).catch(() => undefined);
    if (done.sourceStatus === "intact") {
      deps.warn(deps.text("shell:workspace.move.sourceRemains", { source: from, target: done.path }), NOTICE_KEY_MOVE);
    } else if (done.sourceStatus === "uncertain") {
      deps.warn(
        deps.text("shell:workspace.move.sourceUncertain", { source: from, target: done.path }),
        NOTICE_KEY_MOVE,
      );
    }
    return done.path;
  }

  /** The reference IO of the tree: a workspace search for the terms and the file IO, all under the snapshot. */
  function referenceIO(snapshot: ActionSnapshot, io: WorkspaceFileIO): ReferenceIO {
    return {
      async search(term) {
        store.assertActionCurrent(snapshot);
        const result = await commands.search(term, snapshot.roots, "name", LITERAL, snapshot.lease);
        store.assertActionCurrent(snapshot);
        return { paths: result.hits.map((h) => h.path), truncated: result.truncated, unreadable: result.unreadable };
      },
      async read(path) {
        store.assertActionCurrent(snapshot);
        const text = await io.read(path);
        store.assertActionCurrent(snapshot);
        return text;
      },
      write: (path, expected, next, stillValid) =>
        io.rewrite(path, expected, next, () => stillValid() && store.isActionCurrent(snapshot)),
    };
  }

  async function previewReferenceFix(
    move: ReferenceMove,
    snapshot: ActionSnapshot,
    io: WorkspaceFileIO,
  ): Promise<ReferencePlan> {
    const collected = await collectReferenceCandidates(move, referenceIO(snapshot, io));
    store.assertActionCurrent(snapshot);
    return {
      hits: collected.candidates.map((c) => ({ path: c.path, count: c.count })),
      truncated: collected.truncated,
      unreadable: collected.unreadable,
    };
  }

  async function findReferrers(
    path: string,
    isDir: boolean,
    snapshot: ActionSnapshot,
    io: WorkspaceFileIO,
  ): Promise<ReferencePlan | null> {
    try {
      return await previewReferenceFix({ oldPath: path, newPath: path, isDir }, snapshot, io);
    } catch (e) {
      store.reportActionError(snapshot, e);
      return null;
    }
  }

  function noticeReferenceOutcome(outcome: ReferenceOutcome): void {
    const lines = referenceNoticeLines(outcome).map(([key, count]) => deps.text(key, { count }));
    if (lines.length > 0) deps.warn(lines.join("；"), NOTICE_KEY_REF_FIX);
  }

  async function rewriteReferencesAfterMove(
    move: ReferenceMove,
    snapshot: ActionSnapshot,
    io: WorkspaceFileIO,
  ): Promise<void> {
    const outcome = await applyReferenceRewrites(move, referenceIO(snapshot, io), () =>
      store.isActionCurrent(snapshot),
    );
    store.assertActionCurrent(snapshot);
    noticeReferenceOutcome(outcome);
  }

  async function relocateEntry(
    from: string,
    to: string,
    snapshot: ActionSnapshot,
    nativeMove: () => Promise<MoveResult>,
    options?: MoveOptions,
  ): Promise<string | null> {
    try {
      store.assertActionCurrent(snapshot);
      const moved = await relocateWithCompensation(from, to, snapshot, nativeMove);
      if (options?.rewrite) {
        store.assertActionCurrent(snapshot);
        await rewriteReferencesAfterMove({ oldPath: from, newPath: moved, isDir: options.isDir }, snapshot, options.io);
      }
      await rescanAffectedRoots([from, moved], snapshot);
      return moved;
    } catch (e) {
      store.reportActionError(snapshot, e);
      return null;
    }
  }

  const renameWorkspaceEntry = (path: string, newName: string, snapshot: ActionSnapshot, options?: MoveOptions) =>
    relocateEntry(
      path,
      joinPath(folderOf(path), newName),
      snapshot,
      () => commands.renameEntry(path, newName, snapshot.lease),
      options,
    );

  const moveWorkspaceEntry = (
    from: string,
    toDir: string,
    name: string,
    snapshot: ActionSnapshot,
    options?: MoveOptions,
  ) =>
    relocateEntry(
      from,
      joinPath(toDir, name),
      snapshot,
      () => commands.moveEntry(from, toDir, name, snapshot.lease),
      options,
    );

  async function renameKeepingExtension(
    path: string,
    typed: string,
  ): Promise<{ status: "empty" | "unchanged" | "failed" | "renamed"; path: string }> {
    const oldName = fileNameOf(path);
    const dot = oldName.lastIndexOf(".");
    const suffix = dot > 0 ? oldName.slice(dot) : "";
    let stem = typed.trim();
    if (suffix !== "")
      while (stem.toLowerCase().endsWith(suffix.toLowerCase()) && stem.length > 0) stem = stem.slice(0, -suffix.length);
    if (stem === "") return { status: "empty", path };
    const name = stem + suffix;
    if (name === oldName) return { status: "unchanged", path };
    const renamed = await renameWorkspaceEntry(path, name, store.captureWorkspaceAction());
    return renamed === null ? { status: "failed", path } : { status: "renamed", path: renamed };
  }

  function workspaceRelativePath(path: string): string | null {
    const root = store.findWorkspaceRoot(path);
    return root === null ? null : relativeToRoot(path, root);
  }

  async function copyEntryPath(path: string, mode: "absolute" | "relative"): Promise<void> {
    const text = mode === "relative" ? workspaceRelativePath(path) : path;
    if (text === null) {
      store.setWorkspaceError(deps.text("shell:workspace.copyRelativeFailed"));
      return;
    }
    try {
      await deps.writeClipboard(text);
    } catch {
      deps.warn(deps.text("shell:workspace.copyPathFailed", { path }), "shared:action:reveal");
    }
  }

  async function revealInFolder(path: string): Promise<void> {
    if (!(await deps.revealInFolder(path)))
      deps.warn(deps.text("shell:workspace.revealFailed", { path }), "shared:action:reveal");
  }

  async function openWithSystem(path: string): Promise<void> {
    if (!(await deps.openWithSystem(path)))
      deps.warn(deps.text("shell:workspace.openWithSystemFailed", { path }), "shared:action:reveal");
  }

  return {
    rescanAffectedRoots,
    runBatchedWrites,
    createWorkspaceEntry,
    deleteWorkspaceEntry,
    copyWorkspaceEntry,
    importIntoWorkspace,
    pickImportFiles,
    relocateWithCompensation,
    renameWorkspaceEntry,
    renameKeepingExtension,
    moveWorkspaceEntry,
    previewReferenceFix,
    previewReferenceFixes: async (moves: ReferenceMove[], snapshot: ActionSnapshot, io: WorkspaceFileIO) =>
      mergePlans(await Promise.all(moves.map((m) => previewReferenceFix(m, snapshot, io)))),
    findReferrers,
    rewriteReferencesAfterMove,
    copyEntryPath,
    revealInFolder,
    openWithSystem,
    canOpenWithSystem: (path: string) => !isExecutablePath(path),
    workspaceRelativePath,
  };
}

export type EntryOperations = ReturnType<typeof createEntryOperations>;
