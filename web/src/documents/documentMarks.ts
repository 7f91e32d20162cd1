// Small per-document stores that the editor and the document views share:
// the save status, the suspect mark (text that might not read back), the
// scroll position to return to, and one pending source line to reveal.
import { useSyncExternalStore } from "react";
import { createObservable, type Observable } from "../base/observable";
import type { SaveStatus } from "../ports/documents";

export type { SaveStatus };

/** A save shows "saving" only when it is still running after this long. */
export const SAVING_SHOWN_AFTER_MS = 300;

type ById<T> = ReadonlyMap<string, T>;

function mapStore<T>() {
  const value: Observable<ById<T>> = createObservable<ById<T>>(new Map());
  const put = (id: string, v: T | undefined) =>
    value.set((m) => {
      if (v === undefined ? !m.has(id) : m.get(id) === v) return m;
      const next = new Map(m);
      if (v === undefined) next.delete(id);
      else next.set(id, v);
      return next;
    });
  return { value, put };
}

export function createSaveStatusStore() {
  const { value, put } = mapStore<SaveStatus>();
  // The save running for each document, with the timer that shows it as saving.
  const running = new Map<string, { token: number; timer: ReturnType<typeof setTimeout> }>();
  let tokens = 0;

  const get = (id: string): SaveStatus => value.get().get(id) ?? "idle";

  /** Starts a save of the document (a newer one supersedes it); answers its token. */
  function begin(id: string): number {
    clearTimeout(running.get(id)?.timer);
    const token = ++tokens;
    const timer = setTimeout(() => {
      if (running.get(id)?.token === token) put(id, "saving");
    }, SAVING_SHOWN_AFTER_MS);
    running.set(id, { token, timer });
    return token;
  }

  /** Ends the save with this token (without one: whatever save runs); false when a newer save runs. */
  function finish(id: string, token?: number): boolean {
    const run = running.get(id);
    if (token !== undefined && run?.token !== token) return false;
    if (run) clearTimeout(run.timer);
    running.delete(id);
    return true;
  }

  function markUnsaved(id: string): void {
    if (get(id) === "idle") put(id, "unsaved");
  }

  return {
    get,
    snapshot: value.get,
    subscribe: value.subscribe,
    /**
     * Runs a save of the document: "saving" shows when it still runs after
     * 300 ms; it ends "idle" when `succeeded` says so, else "failed". A
     * throwing save ends "failed" and the error goes on to the caller.
     */
    async track<T>(
      id: string,
      save: () => Promise<T>,
      succeeded: (result: T) => boolean = (r) => r !== false,
    ): Promise<T> {
      const token = begin(id);
      const settle = (status: SaveStatus) => {
        if (finish(id, token)) put(id, status === "idle" ? undefined : status);
      };
      try {
        const result = await save();
        settle(succeeded(result) ? "idle" : "failed");
        return result;
      } catch (e) {
        settle("failed");
        throw e;
      }
    },
    /**
     * The status the editor gives its own saves: "saving" starts a save
     * (shown after 300 ms), any other status ends it. "unsaved" right after
     * a save means text came in meanwhile; otherwise only an idle document
     * becomes unsaved.
     */
    report(id: string, status: SaveStatus): void {
      if (status === "saving") {
        begin(id);
        return;
      }
      const ended = running.has(id);
      finish(id);
      if (status === "unsaved" && !ended) markUnsaved(id);
      else put(id, status === "idle" ? undefined : status);
    },
    /** Marks unsaved changes; only a document that is idle becomes "unsaved". */
    markUnsaved,
    markIdle(id: string): void {
      put(id, undefined);
    },
    drop(id: string): void {
      finish(id);
      put(id, undefined);
    },
  };
}

export type SaveStatusStore = ReturnType<typeof createSaveStatusStore>;

export interface ScrollAnchor {
  /** Position of the first top-level block whose bottom is below the top of the scrolling area. */
  pos: number;
  /** How far that block's top lies above the top of the scrolling area. */
  offset: number;
}

export function createDocumentMarks() {
  const saveStatus = createSaveStatusStore();
  const suspects = mapStore<string>();
  const scroll = new Map<string, ScrollAnchor>();
  let pendingReveal: { id: string; line: number } | null = null;

  return {
    saveStatus,
    suspects: {
      get: (id: string) => suspects.value.get().get(id) ?? null,
      snapshot: suspects.value.get,
      subscribe: suspects.value.subscribe,
      set: (id: string, detail: string) => suspects.put(id, detail),
      clear: (id: string) => suspects.put(id, undefined),
    },
    /** Remembers where the document was scrolled to; null (at its top) forgets it. */
    rememberScroll(id: string, anchor: ScrollAnchor | null): void {
      if (anchor) scroll.set(id, anchor);
      else scroll.delete(id);
    },
    /** The remembered position, given out once. */
    takeScroll(id: string): ScrollAnchor | null {
      const anchor = scroll.get(id) ?? null;
      scroll.delete(id);
      return anchor;
    },
    setPendingReveal(id: string, line: number | undefined): void {
      pendingReveal = line === undefined ? null : { id, line };
    },
    /** The source line to reveal when `id` is shown, given out once. */
    takePendingReveal(id: string): number | null {
      if (pendingReveal?.id !== id) return null;
      const { line } = pendingReveal;
      pendingReveal = null;
      return line;
    },
    /** Forgets everything kept for a document that left the library. */
    purge(id: string): void {
      saveStatus.drop(id);
      suspects.put(id, undefined);
      scroll.delete(id);
      if (pendingReveal?.id === id) pendingReveal = null;
    },
  };
}

export type DocumentMarks = ReturnType<typeof createDocumentMarks>;

/** This window's marks. */
export const documentMarks = createDocumentMarks();

export function useSaveStatuses(marks: DocumentMarks = documentMarks): ById<SaveStatus> {
  return useSyncExternalStore(marks.saveStatus.subscribe, marks.saveStatus.snapshot, marks.saveStatus.snapshot);
}

export function useSaveStatus(id: string | null, marks: DocumentMarks = documentMarks): SaveStatus {
  const all = useSaveStatuses(marks);
  return id === null ? "idle" : (all.get(id) ?? "idle");
}

export function useSuspects(marks: DocumentMarks = documentMarks): ById<string> {
  return useSyncExternalStore(marks.suspects.subscribe, marks.suspects.snapshot, marks.suspects.snapshot);
}
