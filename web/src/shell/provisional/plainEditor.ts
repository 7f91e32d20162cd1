// The active document's text as plain text, until the rich editor takes its
// place: what the user types goes to the draft map (the draft mirror copies
// it to the native recovery file), Ctrl+S writes it to the file after the
// outside-change check, and the window's document session reaches it as its
// editor (explicit save, current text, asking for a file location).
import type { Observable } from "../../base/observable";
import type { DiskBaselines } from "../../documents/diskState";
import type { DiskAlertReason } from "../../documents/diskWatcher";
import type { SaveStatusStore } from "../../documents/documentMarks";
import type { DocumentStore } from "../../documents/documentStore";
import type { DraftMap } from "../../documents/draftMap";
import type { EditorLink } from "../../documents/editorLink";
import type { FileRepository } from "../../documents/fileRepository";
import type { DocumentSessionState } from "../../ports/documents";

export interface PlainEditorDeps {
  store: Pick<DocumentStore, "getDocumentMeta" | "setDocumentContent">;
  repository: Pick<FileRepository, "diskGate">;
  baselines: DiskBaselines;
  drafts: DraftMap;
  saveStatus: Pick<SaveStatusStore, "track">;
  /** A save found the file changed or gone: the outside-change question is asked. */
  reportConflict(docId: string, reason: DiskAlertReason): void;
  saveFailed(): void;
  /** Tells the window a document was written ("rvmd-doc-updated"). */
  written(docId: string, updatedAt: number): void;
}

export function createPlainEditor(deps: PlainEditorDeps) {
  const { drafts, baselines } = deps;
  // What each document's file held when it was last loaded or written here.
  const persisted = new Map<string, string>();
  const saving = new Map<string, Promise<boolean>>();
  let ensureLocation: (() => Promise<boolean>) | null = null;
  let activeId: string | null = null;

  const value = (id: string) => drafts.getDraftContent(id) ?? persisted.get(id) ?? "";

  /** Takes the text the session hands to the editor whenever it shows a document anew. */
  function follow(session: Observable<DocumentSessionState>): () => void {
    let seen: unknown[] = [];
    const take = () => {
      const { activeDocId, activeDocContent, contentRevisions, editorRebuildToken } = session.get();
      activeId = activeDocId;
      const now = [activeDocId, activeDocContent, activeDocId ? contentRevisions[activeDocId] : 0, editorRebuildToken];
      if (now.every((v, i) => v === seen[i])) return;
      seen = now;
      if (activeDocId !== null) persisted.set(activeDocId, activeDocContent);
    };
    take();
    return session.subscribe(take);
  }

  function editText(id: string, text: string): void {
    if (text === (persisted.get(id) ?? "")) drafts.dropDraft(id);
    else drafts.stashDraft(id, text, baselines.getBaselineHash(id));
  }

  async function saveOnce(id: string, text: string): Promise<boolean> {
    let entry = await deps.store.getDocumentMeta(id);
    if (!entry) return false;
    if (!entry.filePath) {
      if (id !== activeId || !ensureLocation || !(await ensureLocation())) return false;
      entry = await deps.store.getDocumentMeta(id);
      if (!entry?.filePath) return false;
    }
    const gate = await deps.repository.diskGate(id, entry.filePath);
    if (gate !== "clean") {
      console.warn(
        gate === "diverged"
          ? "[sessionRuntime] 保存前发现磁盘已被外部改动，写入已拦下，等待用户裁决"
          : "[sessionRuntime] 保存前发现磁盘上的这一份读不到，写入已拦下，等待用户裁决",
      );
      deps.reportConflict(id, gate);
      return false;
    }
    let updatedAt: number;
    try {
      updatedAt = await deps.saveStatus.track(id, async () => (await deps.store.setDocumentContent(id, text)).updatedAt);
    } catch (e) {
      console.error("[sessionRuntime] 保存失败:", id, e);
      deps.saveFailed();
      return false;
    }
    persisted.set(id, text);
    // Text typed while the save ran stays a draft.
    drafts.dropDraftIfContent(id, text);
    deps.written(id, updatedAt);
    return true;
  }

  /** Writes the text the document shows at the call; saves of one document run in call order. */
  function save(id: string): Promise<boolean> {
    const text = value(id);
    const previous = saving.get(id) ?? Promise.resolve(true);
    const next = previous.then(
      () => saveOnce(id, text),
      () => saveOnce(id, text),
    );
    saving.set(id, next);
    void next.finally(() => {
      if (saving.get(id) === next) saving.delete(id);
    });
    return next;
  }

  return {
    follow,
    value,
    editText,
    save,
    hasUnsavedText: (id: string) => drafts.getDraft(id) !== undefined,
    /** The session's editor: this pane for saving and the current text, the editor port for the rest. */
    link(base: EditorLink): EditorLink {
      return {
        ...base,
        requestSave: (id) => save(id),
        getCurrentMarkdown: async (id) => (id === activeId ? value(id) : null),
        isEditorDirty: () => false,
        setEnsureLocationHandler: (handler) => {
          ensureLocation = handler;
        },
        waitForPersistence: async (id) => {
          await (saving.get(id) ?? Promise.resolve()).catch(() => undefined);
        },
      };
    },
  };
}

export type PlainEditor = ReturnType<typeof createPlainEditor>;
