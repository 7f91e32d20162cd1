// Where a document stands with its file, as the tab bar, the document list,
// closing and quitting see it, and what closing its tab does with it.
import type { CloseDecision, DocumentEntry, SaveMode, SaveStatus, SaveView } from "../ports/documents";

export type { CloseDecision, SaveMode, SaveView };

export interface SaveViewInput {
  entry: Pick<DocumentEntry, "filePath" | "firstWritePending"> | null | undefined;
  hasDraft: boolean;
  status: SaveStatus;
  /** The editor holds unsaved changes of this document (only ever for the active one). */
  editorDirty: boolean;
}

export function saveViewFrom({ entry, hasDraft, status, editorDirty }: SaveViewInput): SaveView {
  const volatile = hasDraft || editorDirty || status === "unsaved" || status === "failed";
  if (status === "failed") return { phase: "failed", hasVolatileContent: true };
  if (status === "saving") return { phase: "saving", hasVolatileContent: true };
  if (!entry?.filePath) return { phase: "unmaterialized", hasVolatileContent: volatile };
  if (entry.firstWritePending) return { phase: "first-write-pending", hasVolatileContent: true };
  return { phase: volatile ? "unsaved" : "saved", hasVolatileContent: volatile };
}

export interface CloseInput {
  view: SaveView;
  saveMode: SaveMode;
  /** The user gave the unsaved document its name. */
  hasAuthoredName: boolean;
}

/** What closing a document's tab does: ask first, set it aside (its draft kept), or discard it. */
export function decideTabClose({ view, saveMode, hasAuthoredName }: CloseInput): CloseDecision {
  const unmaterialized = view.phase === "unmaterialized";
  if (view.hasVolatileContent) return unmaterialized || saveMode === "manual" ? "ask" : "aside";
  if (unmaterialized) return hasAuthoredName ? "aside" : "discard";
  return "aside";
}

/** The decision for several documents at once, split by answer. */
export function decideTabCloses(ids: readonly string[], inputOf: (id: string) => CloseInput) {
  const out: Record<CloseDecision, string[]> = { ask: [], aside: [], discard: [] };
  for (const id of ids) out[decideTabClose(inputOf(id))].push(id);
  return out;
}

/** The preference value as a save mode: only "auto" is automatic. */
export const saveModeOf = (value: unknown): SaveMode => (value === "auto" ? "auto" : "manual");
