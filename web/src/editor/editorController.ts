// What the document editor decides: which document its one session shows,
// when text is written, how every write is guarded, and what is kept when
// the user moves to another document. Its dependencies come in; the
// composition root wires them to the document library.
import { createObservable } from "../base/observable";
import { fnv1aHex } from "../documents/hash";
import { returnToPlace } from "../documents/scrollMemory";
import { folderOf } from "../ui/paths";
import type { DiskGateReading, DiskSight } from "../documents/fileRepository";
import type { SessionRegistry } from "../documents/sessionRegistry";
import type { Draft } from "../documents/draftMap";
import type { EditorManagerApi, LeaveIntent } from "./editorManager";
import type { CapturedSession, EditorSession } from "./editorSession";
import type { ParseResult } from "../markdown";
import { revealBlock } from "./viewport";
import {
  gateVerdict,
  persistGate,
  runWritePipeline,
  settleVerdict,
  type GateDeps,
  type WriteOutcome,
} from "./persistence";
import { scopedLog } from "../base/logger";
import { markLatest } from "../base/milestones";
const log = scopedLog("MarkdownEditor");

export type SaveMode = "auto" | "manual";
export type SaveStatusValue = "idle" | "saving" | "unsaved" | "failed";

export interface PersistState {
  content: string;
  filePath: string | null;
  lastPersistedContent: string;
  lastPersistedAt: number;
  lastPersistError: { message: string; name: string; timestamp: number } | null;
}

export type Blocked = null | { original: string; kind: "parse" | "gate" };

/** What the view shows of the controller. */
export interface EditorViewState {
  docId: string | null;
  ready: boolean;
  blocked: Blocked;
  failedSave: boolean;
  initError: string | null;
}

export type NoticeKind =
  | "gate-unverifiable"
  | "gate-rolled-back"
  | "gate-no-rollback"
  | "save-failed"
  | "serialize-failed"
  | "plugin-runtime"
  | "content-degraded";

export interface ControllerDeps {
  manager: EditorManagerApi;
  store: {
    getDocPath(id: string): Promise<string | null>;
    /** `seen` is what the disk check before this write read of the file. */
    setDocumentContent(id: string, text: string, seen?: DiskSight): Promise<{ updatedAt: number } | unknown>;
    getPreviousContent(id: string): Promise<string | null>;
    restorePreviousContent(id: string): Promise<boolean>;
  };
  drafts: {
    getDraft(id: string): Readonly<Draft> | undefined;
    stashDraft(id: string, content: string, baselineHash: string | null): void;
    dropDraft(id: string): void;
  };
  baselines: { getBaselineHash(id: string): string | null; recordBaselineHash(id: string, hash: string): void };
  registry: Pick<
    SessionRegistry,
    "issueSessionToken" | "sessionState" | "sealDocument" | "cacheSession" | "takeCachedSession" | "isSuspended"
  >;
  /** The check of the file against its baseline before a write, with what it read. */
  diskGate(id: string, path: string): Promise<DiskGateReading>;
  saveMode(): SaveMode;
  setSaveStatus(id: string, status: SaveStatusValue): void;
  notify(kind: NoticeKind): void;
  /** Window events (`rvmd-doc-updated`, `rvmd-doc-edited`, `rvmd-doc-save-conflict`). */
  emit(name: string, detail: unknown): void;
  onContentChange(markdown: string): void;
  timeStage<T>(name: string, body: () => T): T;
  now(): number;
  /** Fills the front matter's dates into a text about to be written (`previousContent` is the stored text). */
  injectDates?(text: string, previousContent: string): string;
  /** Told the folder of the shown document whenever it is known anew (null: the document has no file). */
  documentFolder?(folder: string | null): void;
  /**
   * The document's path as the window's list of documents has it, without a
   * read (null: no file; undefined: not in the list).
   */
  listedPath?(id: string): string | null | undefined;
  /** Moves the images the document keeps in the page's store beside its new file; "changed" when the document changed meanwhile. */
  placeKeptImages?(session: EditorSession, folder: string): Promise<"placed" | "changed">;
  /**
   * Tells `show` of each document the session hands the editor, as it is
   * handed (before the frame renders it); answers the function that stops.
   */
  followHandOvers?(show: (id: string, persisted: string, rev: number) => Promise<void> | null): () => void;
}

interface CachedRecord {
  lastPersistedText: string;
  unsaved: boolean;
  size: number;
  capture: CapturedSession;
  persist: PersistState;
  blocked: Blocked;
}

const AUTOSAVE_DELAY_MS = 150;
const POST_WRITE_CHECK_MS = 1200;

const errorRecord = (error: unknown, now: number) => ({
  message: error instanceof Error ? error.message : String(error),
  name: error instanceof Error ? error.name : "Error",
  timestamp: now,
});

export function createEditorController(deps: ControllerDeps) {
  const { manager, store, drafts, registry } = deps;
  const view = createObservable<EditorViewState>({
    docId: null,
    ready: false,
    blocked: null,
    failedSave: false,
    initError: null,
  });

  let session: EditorSession | null = null;
  let docId: string | null = null;
  let generation = 0;
  let token = 0;
  let revision = 0;
  let persist: PersistState = emptyPersist();
  let blocked: Blocked = null;
  let ready = false;
  let loadingDocId: string | null = null;
  let saveTimer: ReturnType<typeof setTimeout> | null = null;
  let postCheck: { timer: ReturnType<typeof setTimeout>; text: string } | null = null;
  let saveToastShown = false;
  let gateWarned = false;
  let lastLeaveText: string | null = null;
  let switchTail: Promise<unknown> = Promise.resolve();
  let switches = 0;
  let unfollow: (() => void) | null = null;
  let waiters: Array<{ docId: string; resolve: (ok: boolean) => void }> = [];
  // The parse of the text an open is about to hand over, started before the frame renders it.
  let prepared: { text: string; result: Promise<ParseResult> } | null = null;

  function emptyPersist(content = "", persisted = ""): PersistState {
    return { content, filePath: null, lastPersistedContent: persisted, lastPersistedAt: 0, lastPersistError: null };
  }

  const isDirty = () => persist.content !== persist.lastPersistedContent;
  const isCurrent = (id: string, gen: number) => docId === id && generation === gen;
  const tokenCurrent = (id: string, t: number) => registry.sessionState(id, t) === "current";

  function publish(): void {
    view.set((s) => ({
      ...s,
      docId,
      ready,
      blocked,
      failedSave: persist.lastPersistError !== null && isDirty(),
    }));
  }

  function setBlocked(next: Blocked): void {
    blocked = next;
    publish();
  }

  function stashIfDirty(id: string): void {
    if (isDirty()) drafts.stashDraft(id, persist.content, deps.baselines.getBaselineHash(id));
  }

  /** The draft follows what the editor shows: gone when it equals the saved text. */
  function settleDraft(id: string, saved: string): void {
    if (persist.content === saved) drafts.dropDraft(id);
    else drafts.stashDraft(id, persist.content, deps.baselines.getBaselineHash(id));
  }

  const verifier = () =>
    session ? (text: string) => session!.verifyPersistable(text, session!.documentOf(text)) : null;

  const gateDeps: GateDeps = {
    isCurrent,
    tokenCurrent,
    isSuspended: (id) => registry.isSuspended(id),
    getPreviousContent: (id) => store.getPreviousContent(id),
    restorePreviousContent: (id) => store.restorePreviousContent(id),
    block(id, original, rolledBack) {
      if (docId !== id) return;
      setBlocked({ original, kind: "gate" });
      deps.onContentChange(original);
      deps.notify(rolledBack ? "gate-rolled-back" : "gate-no-rollback");
    },
    warnUnverifiable() {
      if (gateWarned) return;
      gateWarned = true;
      deps.notify("gate-unverifiable");
    },
    sealDocument: (id) => registry.sealDocument(id),
    timeVerify: (body) => deps.timeStage("gate.verify", body),
  };

  const gate = (id: string, gen: number, content: string, t?: number) =>
    persistGate(gateDeps, id, gen, content, verifier(), t);

  function cancelSaveTimer(): void {
    if (saveTimer !== null) clearTimeout(saveTimer);
    saveTimer = null;
  }

  /** Cancels the pending post-write check; answers the text it would have checked. */
  function cancelPostCheck(): string | null {
    if (!postCheck) return null;
    clearTimeout(postCheck.timer);
    const text = postCheck.text;
    postCheck = null;
    return text;
  }

  function schedulePostCheck(id: string, gen: number, t: number, text: string): void {
    cancelPostCheck();
    const timer = setTimeout(() => {
      if (postCheck?.timer !== timer) return;
      postCheck = null;
      if (!isCurrent(id, gen) || !tokenCurrent(id, t) || saveTimer !== null) return;
      void checkWritten(id, gen, t, text);
    }, POST_WRITE_CHECK_MS);
    postCheck = { timer, text };
  }

  /**
   * The check after a write. The verifier runs beside the persistence queue,
   * so a save never waits for it; only a verdict that is not a pass is acted
   * on in the queue, against what is stored by then.
   */
  async function checkWritten(id: string, gen: number, t: number, text: string): Promise<void> {
    const check = verifier();
    if (!check) return;
    const verdict = await gateVerdict(gateDeps, text, check);
    if (verdict && !verdict.corrupt) return;
    await manager.runPersistence(id, async () => {
      if (!verdict || !isCurrent(id, gen) || persist.lastPersistedContent === text) {
        return settleVerdict(gateDeps, id, gen, text, verdict, t);
      }
      // A later save replaced the damaged text, which is now the kept
      // previous version: the stored text is judged instead, and a damaged
      // one blocks writing without a roll-back onto the damaged text.
      const stored = persist.lastPersistedContent;
      const now = verifier();
      const again = now ? await gateVerdict(gateDeps, stored, now) : undefined;
      if (!again?.corrupt) return true;
      if (!tokenCurrent(id, t) || registry.isSuspended(id)) return false;
      if (isCurrent(id, gen)) gateDeps.block(id, stored, false);
      else registry.sealDocument(id);
      return false;
    });
  }

  /**
   * Holds the write when the file changed outside or cannot be read, and says
   * so. What the check read is handed to `sight`, for the write that follows.
   */
  async function diskConflict(id: string, path: string, sight: { seen?: DiskSight }): Promise<boolean> {
    const { state, seen } = await deps.diskGate(id, path);
    sight.seen = seen ?? undefined;
    if (state === "clean") return false;
    log.warn(
      state === "diverged"
        ? "保存前发现磁盘已被外部改动，写入已拦下，等待用户裁决"
        : "保存前发现磁盘上的这一份读不到，写入已拦下，等待用户裁决",
    );
    deps.emit("rvmd-doc-save-conflict", { docId: id, reason: state });
    return true;
  }

  function recordWritten(id: string, saved: string, result: unknown): void {
    persist = { ...persist, lastPersistedContent: saved, lastPersistedAt: deps.now(), lastPersistError: null };
    saveToastShown = false;
    const updatedAt = (result as { updatedAt?: number } | null)?.updatedAt ?? deps.now();
    deps.emit("rvmd-doc-updated", { docId: id, updatedAt, content: saved });
    publish();
  }

  function recordWriteError(id: string, error: unknown, message: string): void {
    log.error(message, error);
    deps.setSaveStatus(id, "failed");
    persist = { ...persist, lastPersistError: errorRecord(error, deps.now()) };
    publish();
  }

  // ---------------------------------------------------------------- saving

  /** Saves the shown document (autosave, or explicit on Ctrl+S) as a persistence job. */
  function saveShown(explicit: boolean): Promise<boolean> {
    const id = docId;
    if (id === null) return Promise.resolve(false);
    const gen = generation;
    const t = token;
    return manager.runPersistence(id, async () => {
      if (!session || !isCurrent(id, gen) || !tokenCurrent(id, t) || blocked) return false;
      let path = await store.getDocPath(id);
      let justAssigned = false;
      if (!path && explicit) {
        await manager.ensureSavedLocation(id);
        path = await store.getDocPath(id);
        justAssigned = path !== null;
        if (!isCurrent(id, gen)) return false;
      }
      persist = { ...persist, filePath: path };
      if (!path || (!explicit && deps.saveMode() !== "auto")) {
        stashIfDirty(id);
        return false;
      }
      if (justAssigned) {
        deps.documentFolder?.(folderOf(path));
        const placed = deps.placeKeptImages ? await deps.placeKeptImages(session, folderOf(path)) : "placed";
        if (placed === "changed" || !isCurrent(id, gen)) {
          persist = { ...persist, content: session.getMarkdown() };
          stashIfDirty(id);
          return false;
        }
      }
      const md = session.getMarkdown();
      const sight: { seen?: DiskSight } = {};
      const outcome: WriteOutcome<unknown> = await runWritePipeline({
        md,
        lastPersisted: persist.lastPersistedContent,
        force: justAssigned,
        conflictGate: () => diskConflict(id, path!, sight),
        injectDates: (text) => deps.injectDates?.(text, persist.lastPersistedContent) ?? text,
        preWriteVerify: null,
        write: async (text) => {
          deps.setSaveStatus(id, "saving");
          return deps.timeStage("save.autosave", () => store.setDocumentContent(id, text, sight.seen));
        },
      });
      switch (outcome.kind) {
        case "nothing-to-write":
          deps.setSaveStatus(id, "idle");
          settleDraft(id, persist.lastPersistedContent);
          return true;
        case "conflict-hold":
        case "verify-failed":
          stashIfDirty(id);
          deps.setSaveStatus(id, "unsaved");
          return false;
        case "write-error":
          stashIfDirty(id);
          recordWriteError(id, outcome.error, "保存失败");
          if (!saveToastShown) {
            saveToastShown = true;
            deps.notify("save-failed");
          }
          return false;
        case "written":
          recordWritten(id, outcome.savedContent, outcome.result);
          deps.setSaveStatus(id, isDirty() ? "unsaved" : "idle");
          settleDraft(id, outcome.savedContent);
          if (isCurrent(id, gen)) schedulePostCheck(id, gen, t, outcome.savedContent);
          return true;
      }
    });
  }

  /** A change of the shown text: autosave after a pause, or the draft cleared when clean. */
  function onSessionChange(markdown: string, info: { userEdit: boolean }): void {
    const id = docId;
    if (id === null || !ready) return;
    persist = { ...persist, content: markdown };
    if (info.userEdit && markdown !== persist.lastPersistedContent) deps.emit("rvmd-doc-edited", id);
    deps.onContentChange(markdown);
    cancelSaveTimer();
    if (isDirty()) {
      if (deps.saveMode() === "manual" || !persist.filePath) deps.setSaveStatus(id, "unsaved");
      // The draft follows the text at once, not only when a save gives up, so
      // the draft mirror has it moments after the key; a save settles it.
      if (!blocked && tokenCurrent(id, token)) stashIfDirty(id);
      if (!blocked) {
        saveTimer = setTimeout(() => {
          saveTimer = null;
          void saveShown(false);
        }, AUTOSAVE_DELAY_MS);
      }
    } else {
      drafts.dropDraft(id);
      deps.setSaveStatus(id, "idle");
    }
    publish();
  }

  // ---------------------------------------------------------------- leaving

  async function flushBeforeLeave(intent: LeaveIntent): Promise<boolean> {
    const id = docId;
    if (id === null || !session || !ready) return true;
    const gen = generation;
    const t = token;
    const text = session.getMarkdown();
    persist = { ...persist, content: text };
    return manager.runPersistence(id, async () => {
      if (intent === "discard" ? !isCurrent(id, gen) : !tokenCurrent(id, t)) return false;
      cancelSaveTimer();
      const pending = cancelPostCheck();
      try {
        if (blocked) return false;
        const path = await store.getDocPath(id);
        const unsaved = text !== persist.lastPersistedContent;
        const stashOnLeave = intent !== "discard" && (deps.saveMode() === "manual" || !path);
        if (intent === "discard" || (stashOnLeave && unsaved)) {
          if (pending !== null && (!(await gate(id, gen, pending, t)) || (intent === "discard" && !isCurrent(id, gen))))
            return false;
          if (intent === "discard") {
            drafts.dropDraft(id);
            deps.setSaveStatus(id, "idle");
          } else drafts.stashDraft(id, text, deps.baselines.getBaselineHash(id));
          lastLeaveText = text;
          return true;
        }
        if (!unsaved) {
          if (pending !== null) await gate(id, gen, pending, t);
          deps.setSaveStatus(id, "idle");
          drafts.dropDraft(id);
          lastLeaveText = text;
          return true;
        }
        const sight: { seen?: DiskSight } = {};
        const outcome = await runWritePipeline({
          md: text,
          lastPersisted: persist.lastPersistedContent,
          force: false,
          conflictGate: () => diskConflict(id, path!, sight),
          injectDates: (md) => deps.injectDates?.(md, persist.lastPersistedContent) ?? md,
          preWriteVerify: (md) => gate(id, gen, md, t),
          write: (md) => deps.timeStage("save.leave", () => store.setDocumentContent(id, md, sight.seen)),
        });
        switch (outcome.kind) {
          case "conflict-hold":
            drafts.stashDraft(id, text, deps.baselines.getBaselineHash(id));
            break;
          case "verify-failed":
            return false;
          case "nothing-to-write":
            deps.setSaveStatus(id, "idle");
            drafts.dropDraft(id);
            break;
          case "write-error":
            if (pending !== null && !(await gate(id, gen, pending, t))) return false;
            drafts.stashDraft(id, text, deps.baselines.getBaselineHash(id));
            recordWriteError(id, outcome.error, "离开前落盘失败");
            break;
          case "written":
            recordWritten(id, outcome.savedContent, outcome.result);
            deps.setSaveStatus(id, "idle");
            settleDraft(id, outcome.savedContent);
            break;
        }
        lastLeaveText = text;
        return true;
      } catch (error) {
        if (intent !== "discard") {
          try {
            drafts.stashDraft(id, text, deps.baselines.getBaselineHash(id));
          } catch (stashError) {
            log.error("离开异常后驻留草稿失败", stashError);
          }
          deps.setSaveStatus(id, "failed");
        }
        throw error;
      }
    });
  }

  // ---------------------------------------------------------------- switching

  function resolveWaiters(filter: (w: { docId: string }) => boolean, ok: boolean): void {
    const keep: typeof waiters = [];
    for (const w of waiters) {
      if (filter(w)) w.resolve(ok);
      else keep.push(w);
    }
    waiters = keep;
  }

  function waitForReady(id: string): Promise<boolean> {
    if (ready && docId === id) return Promise.resolve(true);
    return new Promise((resolve) => waiters.push({ docId: id, resolve }));
  }

  /** Sets the shown document aside; `reloading` drops what it showed (its file is read anew). */
  function leaveShown(reloading: boolean): void {
    const id = docId;
    if (id === null || !session) return;
    cancelSaveTimer();
    cancelPostCheck();
    session.holdInput(true);
    if (reloading) return;
    const capture = session.captureSession();
    persist = { ...persist, content: capture.markdown };
    if (isDirty() && !blocked && tokenCurrent(id, token)) stashIfDirty(id);
    const record: CachedRecord = {
      lastPersistedText: persist.lastPersistedContent,
      capture,
      persist,
      blocked,
      unsaved: isDirty() || blocked !== null,
      size: capture.markdown.length,
    };
    registry.cacheSession(id, record, null, revision);
  }

  /**
   * The shown document's file may have moved since its path was last read:
   * checked without holding the document back (a save reads the path anew
   * in any case).
   */
  function recheckPath(id: string, known: string | null): void {
    const gen = generation;
    void store.getDocPath(id).then(
      (path) => {
        if (!isCurrent(id, gen) || path === known) return;
        persist = { ...persist, filePath: path };
        deps.documentFolder?.(path ? folderOf(path) : null);
      },
      (error) => log.warn("读取文档路径失败", error),
    );
  }

  async function enter(id: string, persisted: string, rev: number): Promise<void> {
    if (!session) return;
    const draft = drafts.getDraft(id);
    const shown = draft?.content ?? persisted;
    if (draft?.baselineHash && draft.baselineHash !== fnv1aHex(persisted))
      deps.baselines.recordBaselineHash(id, draft.baselineHash);
    generation++;
    docId = id;
    revision = rev;
    blocked = null;
    saveToastShown = false;
    gateWarned = false;
    lastLeaveText = null;
    token = registry.issueSessionToken(id);
    const cached = registry.takeCachedSession(id, persisted, rev) as { record: CachedRecord } | undefined;
    // A cached session stands only while no draft says otherwise.
    const kept =
      cached && (draft === undefined || draft.content === cached.record.capture.markdown) ? cached.record : null;
    // Relative images of the document resolve against its folder from the first view on. A kept
    // session takes the folder it was left with, so that it is back without anything awaited
    // (in the task that handed it over); the store's path is checked once it is in.
    const keptPath = kept?.persist.filePath ?? null;
    // The path known here for the folder is the document's path once it is
    // in (checked again after, like a kept one's): the load does not wait
    // for a second read at its end. The window's list has it for a document
    // it shows, so the load starts in the task that handed it over.
    let entryPath: { path: string | null } | null = null;
    if (deps.documentFolder) {
      if (keptPath !== null) deps.documentFolder(folderOf(keptPath));
      else {
        const listed = deps.listedPath?.(id);
        entryPath = { path: listed !== undefined ? listed : await store.getDocPath(id) };
        deps.documentFolder(entryPath.path ? folderOf(entryPath.path) : null);
      }
    }
    const parsed = prepared?.text === shown ? prepared.result : undefined;
    prepared = null;
    if (kept) {
      deps.timeStage("switch.restore", () => session!.restoreSession(kept.capture));
      persist = { ...kept.persist, content: kept.capture.markdown };
      blocked = kept.blocked;
      if (keptPath !== null) recheckPath(id, keptPath);
    } else {
      loadingDocId = id;
      try {
        await deps.timeStage("switch.load", () => session!.loadMarkdown(shown, undefined, parsed));
      } finally {
        loadingDocId = null;
      }
      const text = deps.timeStage("switch.text", () => session!.getMarkdown());
      const filePath = entryPath ? entryPath.path : await store.getDocPath(id);
      persist = { ...emptyPersist(text, shown === persisted ? text : persisted), filePath };
      if (entryPath) recheckPath(id, filePath);
    }
    if (persist.filePath === null)
      persist = { ...persist, filePath: entryPath ? entryPath.path : await store.getDocPath(id) };
    markLatest("open.switched");
    deps.timeStage("switch.release", () => session!.holdInput(false));
    ready = true;
    deps.timeStage("switch.publish", () => publish());
    resolveWaiters((w) => w.docId === id, true);
  }

  /** Shows a document (the editor stays mounted); switches run one at a time. */
  function show(id: string, persisted: string, rev: number): Promise<void> {
    const run = async () => {
      if (docId === id && revision === rev && ready) return;
      markLatest("open.switch");
      ready = false;
      publish();
      resolveWaiters((w) => w.docId !== id, false);
      try {
        if (docId !== id || revision !== rev) deps.timeStage("switch.leave", () => leaveShown(docId === id));
        await deps.timeStage("switch.total", () => enter(id, persisted, rev));
      } catch (error) {
        log.error("切换文档失败:", error);
        view.set((s) => ({ ...s, initError: error instanceof Error ? error.message : String(error) }));
        resolveWaiters(() => true, false);
      }
    };
    // With no switch under way it starts at once, in the task that asked
    // for it: a hand-over's switch then runs before the frame renders it.
    const idle = switches === 0;
    switches++;
    const next = idle ? run() : switchTail.then(run, run);
    switchTail = next
      .finally(() => {
        switches--;
      })
      .catch((error) => log.error("文档切换队列异常", error));
    return next;
  }

  function onParseFallback(text: string): void {
    const id = loadingDocId ?? docId;
    if (id === null) return;
    log.error("文档解析失败，已阻断回写以保护仓储中的原文");
    setBlocked({ original: text, kind: "parse" });
  }

  // ---------------------------------------------------------------- mount

  function attach(next: EditorSession): () => void {
    session = next;
    next.holdInput(true);
    manager.setView(next.view);
    manager.setInstance({
      view: next.view,
      setMarkdown: (text) => next.setMarkdown(text),
      getMarkdown: () => next.getMarkdown(),
      verifyPersistable: (text) => next.verifyPersistable(text),
      revealSourceLine: (line) => next.revealSourceLine(line),
    });
    manager.setPreLeaveFlush(flushBeforeLeave);
    manager.setPrepareHandler((text) => {
      if (prepared?.text === text) return;
      const result = next.parseDetached(text, true);
      result.catch(() => undefined);
      prepared = { text, result };
    });
    manager.setSaveNowHandler(async (id) => (id === undefined || id === docId ? saveShown(true) : false));
    // The persist state is the shown document's only once it is in: while a
    // switch runs it still holds the document being left (whose unsaved text
    // is kept as its draft), which must not count for the one coming in.
    manager.setDirtyChecker(() => ready && isDirty());
    manager.setDocumentReadyProvider(waitForReady);
    manager.setRenderedDocIdProvider(() => docId);
    // Only a shown document has a text here: while one is on its way in, the
    // session still holds the one before (or nothing), which is not its text.
    manager.setCurrentMarkdownProvider((id) => (id === docId && session && ready ? session.getMarkdown() : null));
    // Answers, when the switch began at once and shows the document's first
    // part ahead of it, when that part has been painted: the frame renders
    // the hand-over after it. A document put back from what was kept for it
    // is in by the end of the call: it goes back to its scroll place here,
    // so its first frame shows it there (not at the top until the frame's
    // render), and the frame renders after that paint: the put-back and the
    // frame's render each take a task of their own (together they made one
    // of 50-90 ms on a 10 KB document). Not for a document long enough to
    // load in runs: its put-back is a long task on its own, whatever follows it,
    // and the frame's render a frame later only put its tab and toolbar
    // behind (at 1 MB its text showed some 10 ms sooner, its tab 20 ms
    // later, past 100 ms).
    unfollow =
      deps.followHandOvers?.((id, persisted, rev) => {
        const shownBefore = docId === id && ready;
        void show(id, persisted, rev);
        if (docId !== id || shownBefore) return null;
        if (!ready) return next.firstPartPainted();
        returnToPlace(
          id,
          next.view,
          (line) => next.revealSourceLine(line),
          (pos) => revealBlock(next.view, pos),
        );
        return next.loadsInRuns() ? null : next.nextPaint();
      }) ?? null;
    return () => detach();
  }

  function detach(): void {
    unfollow?.();
    unfollow = null;
    cancelSaveTimer();
    cancelPostCheck();
    resolveWaiters(() => true, false);
    prepared = null;
    const current = session;
    const suppressed = manager.consumeUnmountSaveSuppression();
    manager.destroy();
    if (!current) return;
    const id = docId;
    if (id !== null && ready && !blocked && !suppressed) {
      let text: string | null = null;
      try {
        text = current.getMarkdown();
      } catch (error) {
        log.error("卸载时序列化文档失败", error);
      }
      if (text !== null && text !== lastLeaveText) {
        void deps
          .timeStage("save.unmountFallback", () => flushBeforeLeave("aside"))
          .catch((error) => log.error("卸载时保存文档失败", error))
          .finally(() => current.destroy());
        generation++;
        return;
      }
    }
    generation++;
    current.destroy();
    session = null;
  }

  /** Clears the blocked state: writing resumes with what the editor shows. */
  function discardOriginal(): void {
    setBlocked(null);
    if (docId !== null && isDirty()) void saveShown(false);
  }

  return {
    view,
    attach,
    show,
    onSessionChange,
    onParseFallback,
    saveShown,
    flushBeforeLeave,
    discardOriginal,
    /** What the editor shows now, for exports of the banner. */
    currentText: () => (session ? session.getMarkdown() : persist.content),
    persistState: () => persist,
    blockedState: () => blocked,
  };
}

export type EditorController = ReturnType<typeof createEditorController>;
