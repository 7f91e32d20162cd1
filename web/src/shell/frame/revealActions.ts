// Reveal requests that make the left panel show a document or a file, and
// the tab the left panel shows when an activity group is chosen. Pure: the
// frame hands in the workspace's answers and the layout's operations.
import { createObservable } from "../../base/observable";
import type { DocumentEntry } from "../../ports/documents";
import type { ActivityGroupId, LeftTab } from "./panelState";

export type RevealTarget = { panel: "workspace"; path: string } | { panel: "documents"; id: string };
export type RevealRequest = RevealTarget & { nonce: number };

/** The workspace as reveals and the explorer group see it. */
export interface WorkspaceView {
  /** A workspace is open: it has a lease and at least one root. */
  isOpen(): boolean;
  isInTree(path: string): boolean;
  /** The root that holds the path (compared without case), or null. */
  rootOf(path: string): string | null;
}

/** Where a document shows in the left panel: its file in the workspace tree, else its row in the documents panel. */
export function revealTargetOf(
  doc: Pick<DocumentEntry, "id" | "filePath"> | undefined,
  workspace: WorkspaceView,
): RevealTarget | null {
  if (!doc) return null;
  if (doc.filePath && workspace.isInTree(doc.filePath)) return { panel: "workspace", path: doc.filePath };
  return { panel: "documents", id: doc.id };
}

export const tabOfTarget = (target: RevealTarget): LeftTab =>
  target.panel === "workspace" ? "workspace" : "documents";

/**
 * The tab the explorer group opens on: the documents without a workspace;
 * with one, the workspace unless the active document's file lies outside
 * every root.
 */
export function explorerTab(workspace: WorkspaceView, activeFilePath: string | null | undefined): LeftTab {
  if (!workspace.isOpen()) return "documents";
  if (!activeFilePath || workspace.rootOf(activeFilePath) !== null) return "workspace";
  return "documents";
}

export function groupActivationTab(
  group: ActivityGroupId,
  remembered: (group: ActivityGroupId) => LeftTab,
  workspace: WorkspaceView,
  activeFilePath: string | null | undefined,
): LeftTab {
  return group === "explorer" ? explorerTab(workspace, activeFilePath) : remembered(group);
}

/** The window's reveal requests: every one takes the next number, so a repeated target is still a new request. */
export function createRevealRequests() {
  const current = createObservable<RevealRequest | null>(null);
  let nonce = 0;
  return {
    get: current.get,
    subscribe: current.subscribe,
    publish(target: RevealTarget): void {
      current.set({ ...target, nonce: nonce++ });
    },
  };
}

export type RevealRequests = ReturnType<typeof createRevealRequests>;

export interface RevealDeps {
  requests: RevealRequests;
  workspace: WorkspaceView;
  documentOf(id: string): DocumentEntry | undefined;
  showLeftTab(tab: LeftTab): void;
  warnUnavailable(): void;
}

/** Reveal in panel: the document's row or file is published and its tab shown; a document gone from the list warns. */
export function revealDocument(deps: RevealDeps, id: string): void {
  const target = revealTargetOf(deps.documentOf(id), deps.workspace);
  if (!target) return deps.warnUnavailable();
  deps.requests.publish(target);
  deps.showLeftTab(tabOfTarget(target));
}

/** Reveal of a resource tab's file: only a file of the workspace tree can be shown. */
export function revealResource(deps: RevealDeps, path: string): void {
  if (!deps.workspace.isInTree(path)) return deps.warnUnavailable();
  deps.requests.publish({ panel: "workspace", path });
  deps.showLeftTab("workspace");
}

/**
 * After a tab made a document active: while the left panel is visible, its
 * row or file is revealed and the panel turns to that tab, without opening
 * the panel or leaving zen mode.
 */
export function followActivation(
  deps: Pick<RevealDeps, "requests" | "workspace" | "documentOf"> & {
    leftPanelVisible(): boolean;
    setLeftTab(tab: LeftTab): void;
  },
  id: string,
): void {
  if (!deps.leftPanelVisible()) return;
  const target = revealTargetOf(deps.documentOf(id), deps.workspace);
  if (!target) return;
  deps.requests.publish(target);
  deps.setLeftTab(tabOfTarget(target));
}
