// What the shell uses of the workspace.
import type { ComponentType } from "react";
import { createObservable, type Observable } from "../base/observable";
import { createPort } from "./port";

export interface WorkspaceLease {
  configId: string;
  generation: number;
}

export interface WorkspaceTreeNode {
  path: string;
  name: string;
  isDir: boolean;
  children?: WorkspaceTreeNode[];
}

export interface WorkspaceRoot {
  path: string;
  tree: WorkspaceTreeNode | null;
}

export interface WorkspaceState {
  roots: WorkspaceRoot[];
  lease: WorkspaceLease | null;
}

/** A compare-and-write outcome of the workspace write-back port. */
export interface WorkspaceWriteOutcome {
  kind: "changed" | "unchanged" | "conflict" | "skipped" | "failed";
  reason?: string;
  applied?: boolean;
  /** For a change: whether the document record followed (null: the file has none). */
  indexed?: boolean | null;
}

export interface WorkspaceFileIOPort {
  read(path: string): Promise<string | null>;
  /** Throws an error whose text begins "[staleWorkspace]" when the workspace changed meanwhile. */
  rewrite(path: string, expected: string, next: string, isCurrent: () => boolean): Promise<WorkspaceWriteOutcome>;
}

/** What a request to search one folder carries: the folder and the lease generation it was asked under. */
export interface WorkspaceSearchRequest {
  scope: string;
  generation: number;
}

export interface WorkspacePaneProps {
  onOpenFile(path: string, options?: { preview?: boolean; revealSourceLine?: number }): void;
  onOpenImage?(path: string, siblings: string[], options?: { preview?: boolean }): void;
  onOpenMedia?(path: string): void;
  onInsertEntry?(path: string): void;
  onCopyReference?(paths: string[]): void;
  activeFilePath: string | null;
  active: boolean;
  workspaceFileIO?: WorkspaceFileIOPort;
  isEditingPath?(path: string): boolean;
  isDirtyPath?(path: string): boolean;
  onCloseDocument?(): void;
  onToggleSourceView?(): void;
  onExportMarkdown?(folder: string): void;
  onExportHtml?(folder: string): void;
  revealPath?: { path: string; nonce: number } | null;
  onSearchInFolder?(path: string, generation: number): void;
}

/** What the window's frame hands the workspace tab beside what the workspace provides itself. */
export type WorkspaceTabActions = Pick<
  WorkspacePaneProps,
  | "onOpenImage"
  | "onOpenMedia"
  | "onInsertEntry"
  | "onCopyReference"
  | "onCloseDocument"
  | "onToggleSourceView"
  | "onExportMarkdown"
  | "onExportHtml"
> & {
  /** A folder's search was asked for and stored for the search panel: the frame shows that panel. */
  onSearchInFolder?(scope: string, generation: number): void;
  /** The path the tree marks as open: the active resource's, else the active document's file; absent leaves it to the workspace. */
  activePath?: string | null;
};

/** The workspace tab as the frame mounts it. */
export interface WorkspaceTabProps {
  active: boolean;
  reveal: { path: string; nonce: number } | null;
  actions?: WorkspaceTabActions;
}

export interface OpenFileText {
  path: string;
  name: string;
  content: string;
}

export interface ReplaceAllRequest {
  targets: ReadonlyArray<{ path: string; name?: string }>;
  query: string;
  replacement: string;
  options: { caseSensitive: boolean; regex: boolean; wholeWord: boolean };
  preserveCase: boolean;
  lease: WorkspaceLease | null;
  openFiles: boolean;
  /** Told how many of the distinct targets are settled while the run goes on. */
  onProgress?(done: number, total: number): void;
}

export interface WorkspaceSearchPanelProps {
  request: WorkspaceSearchRequest | null;
  active: boolean;
  onClearScope(): void;
  onOpenFile(path: string, options?: { preview?: boolean; revealSourceLine?: number }): void;
  listOpenFiles?(): Promise<{ files: OpenFileText[]; truncated: boolean }>;
  onOpenFolder?(): void;
  onReplaceAll?(request: ReplaceAllRequest): Promise<unknown>;
}

/** The window's documents as the open-file search and replace reads and writes them. */
export interface OpenFileContext {
  runDocumentAction<T>(action: () => Promise<T>): Promise<T>;
  tabIds(): string[];
  documentsWithFiles(): Promise<Array<{ id: string; filePath: string }>>;
  openDocument(id: string): Promise<{ filePath: string; name: string } | null>;
  contentSnapshot(id: string): Promise<string | null>;
  isActiveDocument(id: string): boolean;
  waitForPendingSave(id: string): Promise<void>;
  /** Puts the text into the editor when it is alive and shows this document; false otherwise. */
  replaceEditorContent(id: string, text: string): Promise<boolean>;
  dropEditorSession(id: string): void;
  storeDraft(id: string, text: string): void;
}

export interface OpenFileSearchReplace {
  listOpenFiles(): Promise<{ files: OpenFileText[]; truncated: boolean }>;
  replaceAll(request: ReplaceAllRequest): Promise<unknown>;
}

export interface WorkspacePort {
  /** The open workspace; one is open when `lease` is set and there is at least one root. */
  WorkspaceStore: Observable<WorkspaceState>;
  isInWorkspaceTree(path: string): boolean;
  findWorkspaceRoot(path: string): string | null;
  restoreLastWorkspace(): Promise<void>;
  openFolderAsWorkspace(): Promise<void>;
  renameWorkspaceResource(
    path: string,
    name: string,
  ): Promise<{ status: "empty" | "unchanged" | "failed" | "renamed"; path: string }>;
  workspaceErrorText(error: unknown): string;
  QuickOpen: ComponentType<{ onOpenFile(path: string): void }> | null;
  workspaceRelativePath(path: string): string | null;
  canOpenWithSystem(path: string): boolean;
  openWithSystem(path: string): Promise<void>;
  workspaceFileIO(): WorkspaceFileIOPort | null;
  createOpenFileSearchReplace(context: OpenFileContext): OpenFileSearchReplace | null;
  openQuickOpen(): void;
  WorkspacePane: ComponentType<WorkspacePaneProps> | null;
  WorkspaceSearchPanel: ComponentType<WorkspaceSearchPanelProps> | null;
}

export const workspacePort = createPort<WorkspacePort>("workspace", {
  WorkspaceStore: createObservable<WorkspaceState>({ roots: [], lease: null }),
  isInWorkspaceTree: () => false,
  findWorkspaceRoot: () => null,
  restoreLastWorkspace: async () => undefined,
  openFolderAsWorkspace: async () => undefined,
  renameWorkspaceResource: async (path) => ({ status: "failed", path }),
  workspaceErrorText: (error) => (error instanceof Error ? error.message : String(error)),
  QuickOpen: null,
  workspaceRelativePath: () => null,
  canOpenWithSystem: () => false,
  openWithSystem: async () => undefined,
  workspaceFileIO: () => null,
  createOpenFileSearchReplace: () => null,
  openQuickOpen: () => undefined,
  WorkspacePane: null,
  WorkspaceSearchPanel: null,
});
