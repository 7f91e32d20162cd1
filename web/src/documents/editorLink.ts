// What the document actions ask of the editor: persist the shown document
// before it is left, wait for a document's pending writes, save, hand over
// its current Markdown, check that a text reads back. The editor registers
// these with its manager behind the editor port; whatever it has not
// registered answers a neutral value here, so the actions work with any
// editor, or none.
import type { EditorView } from "prosemirror-view";
import { editorPort, type EditorInstance, type EditorManager } from "../ports/editor";

export type LeaveIntent = "aside" | "discard";

export interface IntegrityVerdict {
  corrupt: boolean;
  detail: string;
}

export interface EditorLink {
  /** Persists the shown document before it is left; false when the editor refused (the text was not trustworthy). */
  flushBeforeLeave(intent: LeaveIntent): Promise<boolean>;
  waitForPersistence(docId: string): Promise<void>;
  /** The editor shows this document and holds unsaved changes of it. */
  isEditorDirty(docId: string): boolean;
  /** An explicit save of the shown document; false when nothing was saved. */
  requestSave(docId: string): Promise<boolean>;
  /** The editor's current Markdown of the document, or null when it cannot tell. */
  getCurrentMarkdown(docId: string): Promise<string | null>;
  setEnsureLocationHandler(handler: (() => Promise<boolean>) | null): void;
  suppressNextUnmountSave(): void;
  /** Whether the text reads back as it was written; null when no check is possible. */
  verifyPersistable(text: string): Promise<IntegrityVerdict | null>;
  revealSourceLine(line: number): boolean;
  view(): EditorView | null;
  /** The text the editor is about to be handed: it may start parsing it now. */
  prepare?(text: string): void;
  /** Resolves once the editor shows the document and takes input (false when it will not, or not in time). */
  whenShown?(docId: string): Promise<boolean>;
}

/** The members the editor's manager may have beyond the port's. */
interface FullManager extends EditorManager {
  flushBeforeLeave?(intent: LeaveIntent): Promise<boolean> | boolean;
  setEnsureLocationHandler?(handler: (() => Promise<boolean>) | null): void;
  suppressNextUnmountSave?(): void;
  prepareText?(text: string): void;
}

/** The checks the mounted editor may offer beyond the port's instance. */
type CheckingInstance = EditorInstance & {
  verifyPersistable?(text: string): IntegrityVerdict | Promise<IntegrityVerdict>;
  revealSourceLine?(line: number): boolean;
};

export function editorLinkFrom(manager: () => EditorManager): EditorLink {
  const m = () => manager() as FullManager;
  const shown = () => m().getInstance() as CheckingInstance | null;
  return {
    async flushBeforeLeave(intent) {
      const flush = m().flushBeforeLeave;
      return flush ? (await flush.call(m(), intent)) !== false : true;
    },
    async waitForPersistence(docId) {
      await m().waitForPersistence(docId);
    },
    isEditorDirty(docId) {
      try {
        return m().getRenderedDocId() === docId && m().isEditorDirty() === true;
      } catch {
        return false;
      }
    },
    async requestSave(docId) {
      return (await m().requestSave(docId)) === true;
    },
    async getCurrentMarkdown(docId) {
      try {
        const md = m().getCurrentMarkdown(docId);
        return typeof md === "string" ? md : null;
      } catch {
        return null;
      }
    },
    setEnsureLocationHandler(handler) {
      m().setEnsureLocationHandler?.call(m(), handler);
    },
    suppressNextUnmountSave() {
      m().suppressNextUnmountSave?.call(m());
    },
    async verifyPersistable(text) {
      const instance = shown();
      if (!instance?.verifyPersistable) return null;
      try {
        return await instance.verifyPersistable(text);
      } catch {
        return null;
      }
    },
    revealSourceLine(line) {
      return shown()?.revealSourceLine?.(line) === true;
    },
    prepare(text) {
      m().prepareText?.call(m(), text);
    },
    whenShown(docId) {
      return m().waitForDocumentReady(docId);
    },
    view() {
      try {
        return m().getState().view;
      } catch {
        return null;
      }
    },
  };
}

/** The editor as the editor port offers it at each call. */
export const portEditorLink: EditorLink = editorLinkFrom(() => editorPort().editorManager);
