// What the shell uses of the workspace.
import type { ComponentType } from "react";
import { createPort } from "./port";

export interface WorkspaceLease {
  configId: string;
  generation: number;
}

export interface WorkspacePort {
  isInWorkspaceTree(path: string): boolean;
  findWorkspaceRoot(path: string): string | null;
  restoreLastWorkspace(): Promise<void>;
  openFolderAsWorkspace(): Promise<void>;
  renameWorkspaceResource(path: string, name: string): Promise<{ status: "empty" | "unchanged" | "failed" | "renamed"; path: string }>;
  workspaceErrorText(error: unknown): string;
  QuickOpen: ComponentType<{ onOpenFile(path: string): void }> | null;
}

export const workspacePort = createPort<WorkspacePort>("workspace", {
  isInWorkspaceTree: () => false,
  findWorkspaceRoot: () => null,
  restoreLastWorkspace: async () => undefined,
  openFolderAsWorkspace: async () => undefined,
  renameWorkspaceResource: async (path) => ({ status: "failed", path }),
  workspaceErrorText: (error) => (error instanceof Error ? error.message : String(error)),
  QuickOpen: null,
});
