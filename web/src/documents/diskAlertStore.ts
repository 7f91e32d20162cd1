// What to do about a document whose file changed outside or vanished: one
// question at a time per window, answered through the outside-change dialog.
import { createObservable } from "../base/observable";
import type { ExternalChangeActions } from "../ports/documents";
import type { DiskBaselines } from "./diskState";
import type { DiskAlertReason } from "./diskWatcher";

export interface DiskAlert {
  docId: string;
  reason: DiskAlertReason;
}

export const SAVE_CONFLICT_EVENT = "rvmd-doc-save-conflict";

/** What the dialog's answers need from the rest of the page. */
export type DiskAlertActions = ExternalChangeActions;

export interface DiskAlertDeps {
  baselines: DiskBaselines;
  getDocPath(id: string): Promise<string | null>;
  acceptDiskAsKnown(id: string, path: string): Promise<void>;
  setDocumentContent(id: string, text: string): Promise<unknown>;
  actions: DiskAlertActions;
  saveFailedText(): string;
}

export function createDiskAlertStore(deps: DiskAlertDeps) {
  const state = createObservable<DiskAlert | null>(null);
  const close = () => state.set(null);
  const current = () => state.get();

  return {
    report(docId: string, reason: DiskAlertReason): void {
      if (reason === "unreachable") deps.baselines.markUnreachable(docId);
      else deps.baselines.clearUnreachable(docId);
      state.set({ docId, reason });
    },
    dismiss: close,
    async reload(): Promise<void> {
      const alert = current();
      if (!alert) return;
      await deps.actions.reload(alert.docId);
      close();
    },
    async keepMine(): Promise<void> {
      const alert = current();
      if (!alert) return;
      const path = await deps.getDocPath(alert.docId);
      // The next save then overwrites the outside change on purpose.
      if (path) await deps.acceptDiskAsKnown(alert.docId, path);
      close();
    },
    async saveAs(): Promise<void> {
      const alert = current();
      if (!alert) return;
      if (await deps.actions.saveAs(alert.docId)) close();
    },
    async createHere(): Promise<void> {
      const alert = current();
      if (!alert) return;
      close();
      const id = alert.docId;
      if (deps.actions.editorHasUnsavedChanges(id)) {
        deps.baselines.markMoving(id);
        let ok = false;
        try {
          ok = await deps.actions.saveEditor(id);
        } finally {
          deps.baselines.unmarkMoving(id);
        }
        if (!ok) deps.actions.warn(deps.saveFailedText());
        else deps.baselines.clearUnreachable(id);
        return;
      }
      const text = deps.actions.currentText(id);
      let written: unknown = null;
      try {
        written = text === null ? null : await deps.setDocumentContent(id, text);
      } catch {
        written = null;
      }
      if (!written) deps.actions.warn(deps.saveFailedText());
      else deps.baselines.clearUnreachable(id);
    },
    subscribe: state.subscribe,
    snapshot: current,
    /** Turns the editor's save conflicts into reports; answers the removal. */
    listenSaveConflicts(target: EventTarget): () => void {
      const onConflict = (e: Event) => {
        const detail = (e as CustomEvent<{ docId?: unknown; reason?: unknown }>).detail;
        if (!detail || typeof detail.docId !== "string") return;
        this.report(detail.docId, detail.reason === "unreachable" ? "unreachable" : "diverged");
      };
      target.addEventListener(SAVE_CONFLICT_EVENT, onConflict);
      return () => target.removeEventListener(SAVE_CONFLICT_EVENT, onConflict);
    },
  };
}

export type DiskAlertStore = ReturnType<typeof createDiskAlertStore>;
