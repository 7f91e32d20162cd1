// The page's wrappers of the native workspace commands: each calls the
// command by name with its named arguments and answers its answer or its
// error as the command gave it. The tree scan and the import always send
// every extension of the file-kind table.
import { supportedExtensions } from "../documents/fileKinds";
import type {
  ConfigWithLease,
  FileReplaced,
  ImportItem,
  ImportResult,
  MoveResult,
  ReplaceOutcome,
  ResolvedWorkspaceConfig,
  ScanResult,
  SearchOpts,
  SearchResult,
  SortKey,
  TextFileInput,
  WatchStartResult,
  WorkspaceLease,
} from "./types";

export type Invoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

export function createWorkspaceCommands(invoke: Invoke) {
  const call = <T>(cmd: string, args?: Record<string, unknown>) => invoke(cmd, args) as Promise<T>;
  const extensions = () => [...supportedExtensions];
  return {
    openFolder: (folder: string) => call<ResolvedWorkspaceConfig>("workspace_open_folder", { folder }),
    openConfig: (path: string) => call<ResolvedWorkspaceConfig>("workspace_open_config", { path }),
    current: () => call<ConfigWithLease | null>("workspace_current"),
    activateConfig: (path: string, expectedGeneration: number, preparedConfig: ResolvedWorkspaceConfig) =>
      call<WorkspaceLease>("workspace_activate_config", { path, expectedGeneration, preparedConfig }),
    addFolder: (folder: string, lease: WorkspaceLease) =>
      call<ConfigWithLease>("workspace_add_folder", { folder, lease }),
    removeFolder: (path: string, lease: WorkspaceLease) =>
      call<ConfigWithLease>("workspace_remove_folder", { path, lease }),
    saveAs: (path: string, overwrite: boolean, lease: WorkspaceLease) =>
      call<ConfigWithLease>("workspace_save_as", { path, overwrite, lease }),
    close: async (lease: WorkspaceLease) => {
      await call("workspace_close", { lease });
    },
    scan: (root: string, sort: SortKey, lease: WorkspaceLease) =>
      call<ScanResult>("workspace_scan", { root, sort, lease, supportedExtensions: extensions() }),
    watchStart: (lease: WorkspaceLease) => call<WatchStartResult>("workspace_watch_start", { lease }),
    watchStop: async () => {
      await call("workspace_watch_stop");
    },
    /** With `firstHitsId`, the native side sends the first hits ahead under that id (see `searchWorkspace`). */
    search: (
      query: string,
      roots: string[],
      sort: SortKey,
      opts: SearchOpts,
      lease: WorkspaceLease,
      firstHitsId?: string,
    ) =>
      call<SearchResult>("workspace_search", {
        query,
        roots,
        sort,
        opts,
        lease,
        ...(firstHitsId ? { firstHitsId } : {}),
      }),
    searchOpenFiles: (query: string, files: TextFileInput[], opts: SearchOpts) =>
      call<SearchResult>("workspace_search_open_files", { query, files, opts }),
    replaceTextBatch: (
      query: string,
      replacement: string,
      items: Array<{ path: string; text: string }>,
      opts: SearchOpts,
      preserveCase: boolean,
    ) => call<ReplaceOutcome[]>("workspace_replace_text_batch", { query, replacement, items, opts, preserveCase }),
    /** Reads the files natively and replaces in them; answers in path order. */
    replaceFiles: async (
      query: string,
      replacement: string,
      paths: string[],
      opts: SearchOpts,
      preserveCase: boolean,
    ): Promise<FileReplaced[]> => {
      const answers = await call<unknown>("workspace_replace_files", { query, replacement, paths, opts, preserveCase });
      if (!Array.isArray(answers) || answers.length !== paths.length) throw new Error("替换的回答与文件数不符");
      return answers.map(
        (a: { path?: unknown; missing?: unknown; count?: unknown; original?: unknown; text?: unknown }, i) => {
          if (a?.path !== paths[i]) return { kind: "unanswered" };
          if (a.missing === true) return { kind: "missing" };
          if (
            typeof a.count === "number" &&
            a.count > 0 &&
            typeof a.original === "string" &&
            typeof a.text === "string"
          )
            return { kind: "changed", expected: a.original, next: a.text, count: a.count };
          return a.count === 0 ? { kind: "unchanged" } : { kind: "unanswered" };
        },
      );
    },
    createEntry: (parent: string, name: string, isDir: boolean, lease: WorkspaceLease) =>
      call<string>("workspace_create_entry", { parent, name, isDir, lease }),
    renameEntry: (path: string, newName: string, lease: WorkspaceLease) =>
      call<MoveResult>("workspace_rename_entry", { path, newName, lease }),
    deleteEntry: async (path: string, lease: WorkspaceLease) => {
      await call("workspace_delete_entry", { path, lease });
    },
    moveEntry: (from: string, toDir: string, name: string, lease: WorkspaceLease) =>
      call<MoveResult>("workspace_move_entry", { from, toDir, name, lease }),
    settleMove: async (compensationId: string) => {
      await call("workspace_settle_move", { compensationId });
    },
    compensateMove: (compensationId: string) => call<boolean>("workspace_compensate_move", { compensationId }),
    copyEntry: (from: string, toDir: string, name: string, lease: WorkspaceLease) =>
      call<string>("workspace_copy_entry", { from, toDir, name, lease }),
    importFiles: (items: ImportItem[], toDir: string, lease: WorkspaceLease) =>
      call<ImportResult>("workspace_import_files", { items, toDir, lease, supportedExtensions: extensions() }),
  };
}

export type WorkspaceCommands = ReturnType<typeof createWorkspaceCommands>;
