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

export interface WorkspacePort {
  /** The open workspace; one is open when `lease` is set and there is at least one root. */
  WorkspaceStore: Observable<WorkspaceState>;
  isInWorkspaceTree(path: string): boolean;
  findWorkspaceRoot(path: string): string | null;
  restoreLastWorkspace(): Promise<void>;
  openFolderAsWorkspace(): Promise<void>;
  renameWorkspaceResource(path: string, name: string): Promise<{ status: "empty" | "unchanged" | "failed" | "renamed"; path: string }>;
  workspaceErrorText(error: unknown): string;
  QuickOpen: ComponentType<{ onOpenFile(path: string): void }> | null;
  /** The path relative to the workspace root that holds it, or null outside every root. */
  workspaceRelativePath(path: string): string | null;
  canOpenWithSystem(path: string): boolean;
  openWithSystem(path: string): Promise<void>;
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
});
