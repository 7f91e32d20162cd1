// A window's share of a quit round: settle (make every unsaved text a draft
// in the crash-safe draft mirror and report the drafts and open documents),
// execute the user's choice for the documents assigned to it, and let go at
// the end of the round. While the window's frame is not mounted (it failed,
// or has not mounted yet) the window still answers: it flushes the mirror and
// reports its drafts as open nowhere, so the asking window handles them from
// the mirror.
import type { DiskState, DocumentEntry, Workset } from "../ports/documents";
import type { WindowQuitSession } from "../ports/quit";
import type { ExecuteResult, SettleResult } from "./flow";
import { scopedLog } from "../base/logger";
const log = scopedLog("quit");

export type FlushFailure = "mirror-failed" | "editor-unavailable" | "editor-changed";
export type FlushResult = { ok: true; release?: () => void } | { ok: false; reason: FlushFailure };

export interface DraftAccess {
  getDraft(id: string): { content: string; baselineHash: string | null } | undefined;
  stashDraft(id: string, content: string, baselineHash?: string | null): void;
  dropDraft(id: string): void;
  dropDraftIfContent(id: string, content: string): void;
  getDrafts(): ReadonlyMap<string, { content: string; baselineHash: string | null }>;
}

export interface EditorAccess {
  /** The document the editor renders, or null. */
  renderedDocId(): string | null;
  hasEditor(): boolean;
  waitReady(id: string): Promise<boolean>;
  markdown(id: string): string | null;
  isDirty(): boolean;
  runPersistence<T>(id: string, job: () => Promise<T>): Promise<T>;
  /** Saves the shown document through the editor, which then knows it is saved. */
  requestSave(id: string): Promise<boolean>;
}

export interface ParticipationDeps {
  /** The frame's document session while it is mounted. */
  session(): WindowQuitSession | null;
  state(): { activeDocId: string | null; documents: readonly DocumentEntry[]; workset: Workset };
  drafts: DraftAccess;
  editor: EditorAccess;
  flushMirror(): Promise<boolean>;
  suspendWrites(ids: readonly string[]): () => void;
  sealSession(id: string): void;
  baselineHash(id: string): string | null;
  diskGate(id: string, path: string): Promise<DiskState>;
  store: {
    getDocPath(id: string): Promise<string | null>;
    getDocumentContent(id: string): Promise<string | null>;
    setDocumentContent(id: string, text: string): Promise<unknown>;
    removeFromList(ids: readonly string[]): Promise<{ removed: string[]; failed: string[] }>;
  };
  runBeforeLeaveHooks(): Promise<void>;
  afterQuitCleanup(run: () => void | Promise<void>, options: { onlyOnFailure: boolean }): void;
  nameOf(id: string): string;
  notices: {
    mirrorFailed(): void;
    discardIndexFailed(): void;
    saveFailed(names: string): void;
    keptUntitled(count: number): void;
  };
}

const isResourceKey = (key: string) => key.startsWith("resource:");

export function createParticipation(deps: ParticipationDeps) {
  const { drafts, editor } = deps;
  let held: (() => void) | null = null;
  // What this window settled in the current round, by document id: the
  // abort drops a draft only while it still holds exactly that text.
  const settled = new Map<string, string>();

  function hold(release: (() => void) | undefined): void {
    if (!release) return;
    const previous = held;
    held = release;
    previous?.();
  }

  function releaseHeld(): void {
    const release = held;
    held = null;
    release?.();
  }

  function shownDocId(): string | null {
    const rendered = editor.renderedDocId();
    if (rendered !== null) return rendered;
    return editor.hasEditor() ? deps.state().activeDocId : null;
  }

  function stash(id: string, text: string): void {
    drafts.stashDraft(id, text, drafts.getDraft(id)?.baselineHash ?? deps.baselineHash(id));
  }

  /**
   * Makes the editor's unsaved text a draft and brings the draft mirror up to
   * date. `written` holds what this round just wrote to each file: an editor
   * that took the document in before that write still counts its text as
   * unsaved, but that text is saved and leaves no draft.
   */
  async function quitFlush(holdPause: boolean, written?: ReadonlyMap<string, string>): Promise<FlushResult> {
    const id = shownDocId();
    if (id === null) return (await deps.flushMirror()) ? { ok: true } : { ok: false, reason: "mirror-failed" };
    if (!(await editor.waitReady(id))) return { ok: false, reason: "editor-unavailable" };
    const text = editor.markdown(id);
    if (text === null) return { ok: false, reason: "editor-unavailable" };
    if (editor.isDirty() && written?.get(id) !== text) stash(id, text);
    const release = deps.suspendWrites([id]);
    const flushed = await deps.flushMirror();
    const nowId = shownDocId();
    const nowText = nowId === null ? null : editor.markdown(nowId);
    if (nowId !== id || nowText !== text) {
      // Typing went on meanwhile: keep it, and settle again next time.
      if (nowId !== null && nowText !== null && (editor.isDirty() || nowId !== id)) stash(nowId, nowText);
      release();
      return { ok: false, reason: flushed ? "editor-changed" : "mirror-failed" };
    }
    if (!flushed) {
      release();
      return { ok: false, reason: "mirror-failed" };
    }
    if (!holdPause) {
      release();
      return { ok: true };
    }
    return { ok: true, release };
  }

  function openIds(): string[] {
    return deps
      .state()
      .workset.slots.map((s) => s.key)
      .filter((k) => !isResourceKey(k));
  }

  // Drafts of documents this window does not show go to the asking window
  // through the mirror, as they are now: that text is what gets settled.
  function noteHandedOver(draftIds: readonly string[], open: readonly string[]): void {
    for (const id of draftIds) {
      const draft = drafts.getDraft(id);
      if (draft && !open.includes(id)) settled.set(id, draft.content);
    }
  }

  async function settleLocal(holdPause: boolean): Promise<SettleResult> {
    // A round starts with this window's settle; nothing of an earlier one counts.
    settled.clear();
    const session = deps.session();
    if (!session) {
      // No frame: whatever this window holds reaches the mirror, and the
      // asking window takes it from there.
      await deps.runBeforeLeaveHooks();
      const ok = await deps.flushMirror();
      if (!ok) deps.notices.mirrorFailed();
      const draftIds = [...drafts.getDrafts().keys()];
      noteHandedOver(draftIds, []);
      return { ok, draftIds, openIds: [] };
    }
    await session.waitForDocumentActions();
    await deps.runBeforeLeaveHooks();
    const flush = await quitFlush(holdPause);
    const draftIds = [...drafts.getDrafts().keys()];
    const open = openIds();
    noteHandedOver(draftIds, open);
    if (flush.ok) {
      hold(flush.release);
      return { ok: true, draftIds, openIds: open, ...(flush.release ? { release: flush.release } : {}) };
    }
    if (flush.reason === "mirror-failed") deps.notices.mirrorFailed();
    return { ok: false, draftIds, openIds: open };
  }

  /** Drops every draft of `ids` and the documents that never had a file. */
  async function discard(
    ids: string[],
    entries: Map<string, { content: string; baselineHash: string | null }>,
  ): Promise<ExecuteResult> {
    const failedAll: ExecuteResult = { ok: false, failedIds: ids, keptIds: [], changed: false };
    const release = deps.suspendWrites(ids);
    const putBack = () => {
      for (const [id, d] of entries) if (!drafts.getDraft(id)) drafts.stashDraft(id, d.content, d.baselineHash);
    };
    for (const id of ids) drafts.dropDraft(id);
    if (!(await deps.flushMirror())) {
      putBack();
      release();
      deps.notices.mirrorFailed();
      return failedAll;
    }
    const documents = deps.state().documents;
    const fileless = ids.filter((id) => !documents.find((d) => d.id === id)?.filePath);
    let listed = true;
    if (fileless.length > 0) {
      try {
        listed = (await deps.store.removeFromList(fileless)).failed.length === 0;
      } catch {
        listed = false;
      }
    }
    if (!listed) {
      putBack();
      await deps.flushMirror();
      release();
      deps.notices.discardIndexFailed();
      return failedAll;
    }
    for (const id of ids) deps.sealSession(id);
    release();
    for (const [id, d] of entries) settled.set(id, d.content);
    const active = deps.state().activeDocId;
    if (active !== null && ids.includes(active)) {
      deps.afterQuitCleanup(() => deps.session()?.closeDocument(active, "discard"), { onlyOnFailure: true });
    }
    return { ok: true, failedIds: [], keptIds: [], changed: ids.some((id) => drafts.getDraft(id) !== undefined) };
  }

  /** Writes one draft to its file; an answer of false leaves the id failed. */
  async function saveOne(id: string, content: string): Promise<boolean> {
    if (shownDocId() === id) {
      // A document still on its way into the editor has no text there yet.
      if (!(await editor.waitReady(id))) return false;
      const shown = editor.markdown(id);
      if (shown !== content) {
        if (shown !== null) stash(id, shown);
        return false;
      }
      // The editor writes what it shows and knows it saved it; the pause held
      // since the settle would hold that write back. Settling again takes a
      // new pause.
      releaseHeld();
      return editor.requestSave(id);
    }
    return editor.runPersistence(id, async () => {
      if (drafts.getDraft(id)?.content !== content) return false;
      const stored = await deps.store.getDocumentContent(id);
      if (stored !== content) await deps.store.setDocumentContent(id, content);
      return true;
    });
  }

  async function save(ids: string[], holdPause: boolean): Promise<ExecuteResult> {
    const failed: string[] = [];
    const kept: string[] = [];
    const written = new Map<string, string>();
    for (const [id, draft] of [...drafts.getDrafts()].filter(([id]) => ids.includes(id))) {
      try {
        let path = await deps.store.getDocPath(id);
        if (!path) {
          const session = deps.session();
          if (!session || !(await session.materializeDocument(id))) {
            // Without a place chosen the draft stays, for the next start.
            kept.push(id);
            continue;
          }
          path = await deps.store.getDocPath(id);
          if (!path) {
            failed.push(id);
            continue;
          }
        }
        if ((await deps.diskGate(id, path)) !== "clean") {
          failed.push(id);
          continue;
        }
        // The text is what the draft holds now (the location dialog may have taken a while).
        const content = drafts.getDraft(id)?.content ?? draft.content;
        if (!(await saveOne(id, content))) {
          failed.push(id);
          continue;
        }
        settled.set(id, content);
        written.set(id, content);
        const shown = shownDocId() === id ? editor.markdown(id) : null;
        if (shown !== null && shown !== content) stash(id, shown);
        else drafts.dropDraftIfContent(id, content);
      } catch (e) {
        log.warn("退出前保存失败:", id, e);
        failed.push(id);
      }
    }
    if (failed.length > 0) {
      deps.notices.saveFailed(failed.map((id) => deps.nameOf(id)).join("、"));
      return { ok: false, failedIds: failed, keptIds: kept, changed: false };
    }
    const flush = await quitFlush(holdPause, written);
    if (flush.ok) {
      hold(flush.release);
      if (kept.length > 0) deps.notices.keptUntitled(kept.length);
      return { ok: true, failedIds: [], keptIds: kept, changed: false };
    }
    if (flush.reason === "mirror-failed") deps.notices.mirrorFailed();
    return { ok: false, failedIds: [], keptIds: kept, changed: flush.reason === "editor-changed" };
  }

  async function executeLocal(choice: "discard" | "save", ids: string[], holdPause: boolean): Promise<ExecuteResult> {
    const entries = new Map([...drafts.getDrafts()].filter(([id]) => ids.includes(id)));
    if (entries.size === 0) return { ok: true, failedIds: [], keptIds: [], changed: false };
    if (choice === "discard") return discard([...entries.keys()], entries);
    return save([...entries.keys()], holdPause);
  }

  /** The round ended: the pause goes, and each resolved draft is dropped while it still holds what was settled. */
  function abort(resolved: readonly string[]): void {
    releaseHeld();
    for (const id of resolved) {
      const content = settled.get(id);
      if (content !== undefined) drafts.dropDraftIfContent(id, content);
    }
    settled.clear();
  }

  /** Notes adopted mirror entries as settled by this window. */
  function adopted(entries: ReadonlyArray<{ id: string; content: string }>): void {
    for (const e of entries) settled.set(e.id, e.content);
  }

  return { settleLocal, executeLocal, abort, adopted, quitFlush, hasHeldPause: () => held !== null };
}

export type Participation = ReturnType<typeof createParticipation>;
