// The page-wide way to the shown document's editor: its view, commands and
// selection state as a small store, and the callbacks the mounted editor
// registers (save now, leave flush, dirty check, document readiness, …),
// plus one promise chain of persistence jobs per document.
import type { EditorView } from "prosemirror-view";
import type { EditorInstance } from "../ports/editor";
import type { IntegrityVerdict } from "./integrity";
import type { SelectionState } from "./selectionState";
import { scopedLog } from "../base/logger";
const log = scopedLog("EditorManager");

export interface EditorCommandHooks {
  undo(): boolean;
  redo(): boolean;
  [command: string]: unknown;
}

export interface EditorManagerState {
  view: EditorView | null;
  commands: EditorCommandHooks | null;
  selectionState: SelectionState | null;
}

export type { EditorInstance };

/** The mounted editor as the manager keeps it: the port's instance and the checks the document actions ask for. */
export interface ManagedEditorInstance extends EditorInstance {
  /** Whether a text reads back as it was written (restoring a previous version checks it). */
  verifyPersistable(text: string): Promise<IntegrityVerdict>;
  revealSourceLine(line: number): boolean;
}

export type LeaveIntent = "aside" | "discard";

const READY_TIMEOUT_MS = 5000;
export function createEditorManager(readyTimeoutMs = READY_TIMEOUT_MS) {
  let state: EditorManagerState = { view: null, commands: null, selectionState: null };
  const listeners = new Set<() => void>();
  let notifyQueued = false;

  let dirtyChecker: (() => boolean) | null = null;
  let preLeaveFlush: ((intent: LeaveIntent) => Promise<boolean>) | null = null;
  let saveNowHandler: ((docId?: string) => Promise<boolean>) | null = null;
  let readyProvider: ((docId: string) => Promise<boolean>) | null = null;
  let ensureLocationHandler: ((docId?: string) => Promise<boolean>) | null = null;
  let renderedDocIdProvider: (() => string | null) | null = null;
  let currentMarkdownProvider: ((docId: string) => string | null) | null = null;
  let prepareHandler: ((text: string) => void) | null = null;
  let instance: ManagedEditorInstance | null = null;
  let suppressUnmountSave = false;
  const chains = new Map<string, Promise<unknown>>();

  function notify(): void {
    if (notifyQueued) return;
    notifyQueued = true;
    queueMicrotask(() => {
      notifyQueued = false;
      for (const listener of [...listeners]) {
        try {
          listener();
        } catch (error) {
          log.error("listener error:", error);
        }
      }
    });
  }

  function patch(change: Partial<EditorManagerState>): void {
    state = { ...state, ...change };
    notify();
  }

  async function waitForDocumentReady(docId: string): Promise<boolean> {
    if (!readyProvider) return false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    try {
      const timeout = new Promise<boolean>((resolve) => {
        timer = setTimeout(() => resolve(false), readyTimeoutMs);
      });
      return await Promise.race([readyProvider(docId), timeout]);
    } catch (error) {
      log.error("等待文档就绪失败", error);
      return false;
    } finally {
      clearTimeout(timer);
    }
  }

  const manager = {
    setView: (view: EditorView | null) => patch({ view }),
    setCommands: (commands: EditorCommandHooks | null) => patch({ commands }),
    setSelectionState: (selectionState: SelectionState | null) => patch({ selectionState }),
    getState: (): EditorManagerState => ({ ...state }),
    subscribe(listener: () => void): () => void {
      const entry = () => listener();
      listeners.add(entry);
      return () => void listeners.delete(entry);
    },

    setDirtyChecker: (checker: (() => boolean) | null) => void (dirtyChecker = checker),
    isEditorDirty(): boolean {
      try {
        return dirtyChecker?.() ?? false;
      } catch {
        return false;
      }
    },

    /** Starts the parse of a text the editor is about to be handed, so that it runs while the frame renders. */
    setPrepareHandler: (handler: ((text: string) => void) | null) => void (prepareHandler = handler),
    prepareText(text: string): void {
      try {
        prepareHandler?.(text);
      } catch (error) {
        log.warn("预先解析失败", error);
      }
    },

    setPreLeaveFlush: (flush: ((intent: LeaveIntent) => Promise<boolean>) | null) => void (preLeaveFlush = flush),
    async flushBeforeLeave(intent: LeaveIntent = "aside"): Promise<boolean> {
      if (!preLeaveFlush) return true;
      try {
        return await preLeaveFlush(intent);
      } catch (error) {
        log.error("离开前落盘失败", error);
        return true;
      }
    },

    /** Appends a job to the document's chain; a failing job does not break the chain. */
    runPersistence<T>(docId: string, job: () => Promise<T>): Promise<T> {
      const previous = chains.get(docId) ?? Promise.resolve();
      const run = previous.then(job, job);
      const settled = run.catch(() => undefined);
      chains.set(docId, settled);
      void settled.then(() => {
        if (chains.get(docId) === settled) chains.delete(docId);
      });
      return run;
    },
    async waitForPersistence(docId: string): Promise<void> {
      await (chains.get(docId) ?? Promise.resolve());
    },

    setSaveNowHandler: (handler: ((docId?: string) => Promise<boolean>) | null) => void (saveNowHandler = handler),
    async requestSave(docId?: string): Promise<boolean> {
      if (!saveNowHandler) return false;
      try {
        if (docId !== undefined && !(await waitForDocumentReady(docId))) return false;
        return await saveNowHandler(docId);
      } catch (error) {
        log.error("显式保存失败", error);
        return false;
      }
    },

    setDocumentReadyProvider: (provider: ((docId: string) => Promise<boolean>) | null) =>
      void (readyProvider = provider),
    waitForDocumentReady,

    setEnsureLocationHandler: (handler: ((docId?: string) => Promise<boolean>) | null) =>
      void (ensureLocationHandler = handler),
    async ensureSavedLocation(docId?: string): Promise<boolean> {
      if (!ensureLocationHandler) return true;
      try {
        return await ensureLocationHandler(docId);
      } catch (error) {
        log.error("存放位置确认失败", error);
        return false;
      }
    },

    setRenderedDocIdProvider: (provider: (() => string | null) | null) => void (renderedDocIdProvider = provider),
    getRenderedDocId: (): string | null => renderedDocIdProvider?.() ?? null,

    setCurrentMarkdownProvider: (provider: ((docId: string) => string | null) | null) =>
      void (currentMarkdownProvider = provider),
    getCurrentMarkdown(docId: string): string | null {
      try {
        return currentMarkdownProvider?.(docId) ?? null;
      } catch (error) {
        log.warn("取当前 Markdown 失败，按「拉不到」回落", error);
        return null;
      }
    },

    setInstance: (next: ManagedEditorInstance | null) => void (instance = next),
    getInstance: (): ManagedEditorInstance | null => instance,
    /** Replaces the mounted editor's content with the parsed text; nothing without an editor. */
    async setMarkdown(text: string): Promise<void> {
      await instance?.setMarkdown(text);
    },

    suppressNextUnmountSave: () => void (suppressUnmountSave = true),
    consumeUnmountSaveSuppression(): boolean {
      const was = suppressUnmountSave;
      suppressUnmountSave = false;
      return was;
    },

    /** Forgets the mounted editor's registrations (the persistence chains and the document runtime's location handler stay). */
    destroy(): void {
      dirtyChecker = null;
      preLeaveFlush = null;
      prepareHandler = null;
      saveNowHandler = null;
      readyProvider = null;
      renderedDocIdProvider = null;
      currentMarkdownProvider = null;
      instance = null;
      patch({ view: null, commands: null, selectionState: null });
    },
    /** Back to the state of a fresh page. */
    reset(): void {
      manager.destroy();
      ensureLocationHandler = null;
      chains.clear();
      suppressUnmountSave = false;
    },
  };
  return manager;
}

export type EditorManagerApi = ReturnType<typeof createEditorManager>;

/** The page's one editor manager. */
export const EditorManager = createEditorManager();
