// Everything the user does to a document in a window runs as a document
// action: open, switch, import, create, rename, remove, close, reload,
// restore the previous version, export. Actions run one at a time through
// the window's queue; an opening carries a sequence number and ends "stale"
// without touching the window once a newer one was asked for.
import { claimForOpening } from "../leases";
import type {
  CloseDisposition,
  CloseEntry,
  OpenOptions,
  OpenOutcome,
  RemovalResult,
  Workset,
} from "../ports/documents";
import type { PickedMarkdown } from "./filePickers";
import type { FileMeta } from "./files";
import { fnv1aHex } from "./hash";
import { baseNameWithoutExtension, fileNameOf, folderOf, joinPath } from "../ui/paths";
import type { SessionContext } from "./sessionContext";
import {
  closeKeys,
  isResourceKey,
  keepOpen,
  keepValid,
  moveKey,
  openInWorkset,
  reopenLast,
  successorsOf,
  togglePinned,
} from "./worksets";
import { scopedLog } from "../base/logger";
import { markLatest } from "../base/milestones";
import { afterPaint } from "../base/paint";
import { noteOpenBegun } from "./openActivity";
const log = scopedLog("documents");
const sessionRuntimeLog = scopedLog("sessionRuntime");

export interface ImportedFile {
  name: string;
  content: string;
  nativePath?: string;
  lastModified?: number;
  /** The file's metadata seen just before its text was read (a read by path). */
  seen?: FileMeta | null;
}

export interface ImportOptions extends OpenOptions {
  activationSeq?: number;
}

const MARKDOWN_SUFFIX = ".md";
const ILLEGAL_NAME_CHARS = /[\\/:*?"<>|\u0000-\u001f]/;

/** A name for a new file: not empty, no leading dot, no trailing dot or blank, none of the reserved characters. */
export function isLegalFileName(name: string): boolean {
  return name !== "" && !name.startsWith(".") && !/[. ]$/.test(name) && !ILLEGAL_NAME_CHARS.test(name);
}

/** `base`, else `base(1)`, `base(2)`, … whichever is not taken. */
export function uniqueName(base: string, taken: Iterable<string>): string {
  const names = new Set(taken);
  if (!names.has(base)) return base;
  for (let n = 1; ; n++) if (!names.has(`${base}(${n})`)) return `${base}(${n})`;
}

/** The longest a notice about a shown document waits for the frame that paints it (none comes while the window is hidden). */
const NOTICE_PAINT_MS = 100;

export function createDocumentActions(ctx: SessionContext) {
  const { deps, queue } = ctx;
  const { store, drafts, baselines, editor, marks, registry, ui } = deps;
  const now = deps.now ?? Date.now;
  const t = ui.text;

  const displayNames = (exceptId?: string) =>
    ctx.state
      .get()
      .documents.filter((d) => d.id !== exceptId)
      .map((d) => store.displayName(d));

  async function restoreDraft(id: string): Promise<void> {
    try {
      await deps.mirror.restoreDraftFromMirror(id);
    } catch (e) {
      sessionRuntimeLog.warn("从草稿镜像恢复失败（草稿仍留在镜像中）:", id, e);
    }
  }

  function present(id: string, text: string, applyWorkset: (ws: Workset) => Workset, revealSourceLine?: number): void {
    ctx.rememberScrollOfActive();
    marks.setPendingReveal(id, revealSourceLine);
    ctx.setWorkset(applyWorkset);
    ctx.showInEditor(id, text);
  }

  /**
   * Lets the editor start parsing the text it will show for the document
   * (its draft, else its file's text) while the frame renders the switch;
   * not when the editor keeps the document's session and takes that back.
   */
  function prepareText(id: string, persisted: string): void {
    if (registry.getCachedSession(id)) return;
    const shown = drafts.getDraft(id)?.content ?? persisted;
    if (shown !== "") editor.prepare?.(shown);
  }

  /**
   * Runs an open, noted as under way from when it is asked for until the
   * editor shows the document it opened; the outcome is answered as soon as
   * the open itself ends. The notices the open gives (`notify`) are shown
   * once the editor has shown the document, a task after the frame that
   * paints it: shown at once, a notice's render and the engine's measuring
   * of it came between the document's parse and its arrival in the editor,
   * and held the editable document back by that much.
   */
  async function notedOpen(open: (notify: (notice: () => void) => void) => Promise<OpenOutcome>): Promise<OpenOutcome> {
    const end = noteOpenBegun();
    const notices: Array<() => void> = [];
    const showNotices = () => notices.splice(0).forEach((notice) => notice());
    let outcome: OpenOutcome;
    try {
      outcome = await open((notice) => void notices.push(notice));
    } catch (error) {
      end();
      showNotices();
      throw error;
    }
    const shown = ctx.activeId();
    if (outcome === "opened" && shown !== null && editor.whenShown) {
      const settled = () => {
        end();
        if (notices.length > 0) void afterPaint(NOTICE_PAINT_MS).then(showNotices);
      };
      void editor.whenShown(shown).then(settled, settled);
    } else {
      end();
      showNotices();
    }
    return outcome;
  }

  /** The core of every switch; answers how the opening ended. */
  async function openDocument(
    id: string,
    options: OpenOptions,
    isCurrent: () => boolean,
    applyWorkset: (ws: Workset) => Workset = (ws) => openInWorkset(ws, id, options.preview),
  ): Promise<OpenOutcome> {
    if (!isCurrent()) return "stale";
    if (ctx.activeId() === id) {
      ctx.setWorkset((ws) =>
        options.preview === undefined && ws.slots.some((s) => s.key === id)
          ? ws.activeKey === id
            ? ws
            : { ...ws, activeKey: id }
          : applyWorkset(ws),
      );
      if (options.revealSourceLine !== undefined) editor.revealSourceLine(options.revealSourceLine);
      return "opened";
    }
    const entry = ctx.entry(id) ?? (await store.getDocumentMeta(id)) ?? undefined;
    if (!entry) return "missing-location";
    const loaded = await ctx.loadDocumentText(id, entry);
    markLatest("open.read");
    if (!isCurrent()) return "stale";
    await restoreDraft(id);
    if (!isCurrent()) return "stale";
    if (loaded.kind === "unreadable") {
      ctx.warnUnreadable(entry, loaded);
      return "unreadable";
    }
    // A vanished file whose unsaved text is still here opens anyway, so the
    // text can be saved elsewhere or the file made again.
    const vanished = loaded.kind === "missing-location";
    if (vanished && !drafts.getDraft(id)) return "missing-location";
    prepareText(id, vanished ? "" : loaded.content);
    const previous = ctx.activeId();
    if (previous !== null) {
      await ctx.leaveDocument("切换文档");
      markLatest("open.left");
      if (!isCurrent()) return "stale";
    }
    await store.setLastOpenedId(id);
    markLatest("open.noted");
    if (!isCurrent()) {
      await store.setLastOpenedId(previous);
      return "stale";
    }
    const claim = await claimForOpening(id, { isSuperseded: () => !isCurrent(), hasTab: ctx.hasTab }, deps.leases);
    if (claim !== "acquired") return claim;
    markLatest("open.claimed");
    present(id, vanished ? "" : loaded.content, applyWorkset, options.revealSourceLine);
    if (vanished) ui.reportUnreachable(id);
    return "opened";
  }

  function switchDocument(
    id: string,
    options: { revealSourceLine?: number; preview?: boolean } = {},
  ): Promise<OpenOutcome> {
    const seq = queue.nextActionSeq();
    const started = now();
    return notedOpen(() =>
      queue.run(async () => {
        const outcome = await openDocument(id, options, () => queue.isCurrent(seq));
        if (outcome !== "stale" && outcome !== "held-elsewhere") ui.timing?.("switch.total", now() - started);
        return outcome;
      }),
    );
  }

  async function importCore(
    file: ImportedFile,
    options: OpenOptions,
    isCurrent: () => boolean,
    notify: (notice: () => void) => void,
  ): Promise<OpenOutcome> {
    const announce = (title: string) => {
      if (options.announceSuccess !== false) notify(() => ui.success(t("documents:imported", { title })));
    };
    if (file.content !== "") editor.prepare?.(file.content);
    let list = await ctx.relist();
    const existing = file.nativePath ? list.find((d) => d.filePath === file.nativePath) : undefined;
    if (existing) {
      const outcome = await openDocument(existing.id, options, isCurrent);
      if (outcome === "opened") announce(store.displayName(existing));
      return outcome;
    }
    if (ctx.activeId() !== null) {
      await ctx.leaveDocument("导入文档");
      if (!isCurrent()) return "stale";
      list = await ctx.relist();
    }
    const stem = baseNameWithoutExtension(file.name) || t("documents:untitled");
    const name = file.nativePath
      ? stem
      : uniqueName(
          stem,
          list.map((d) => store.displayName(d)),
        );
    const createdAt = file.lastModified !== undefined && file.lastModified > 0 ? file.lastModified : now();
    let id: string;
    try {
      id = await store.createDocument(file.nativePath ? null : name, { filePath: file.nativePath, createdAt });
    } catch (e) {
      // Another window took the same file into the library meanwhile.
      const taken = file.nativePath ? await store.findDocIdByPath(file.nativePath) : null;
      if (!taken) throw e;
      await ctx.relist();
      return openDocument(taken, options, isCurrent);
    }
    // A file's text as just read is what its disk holds: nothing to write,
    // and no second read of a long file before it is shown.
    if (!file.nativePath) {
      if (file.content !== "") drafts.stashDraft(id, file.content, null);
    } else {
      const hash = fnv1aHex(file.content);
      baselines.recordBaselineHash(id, hash);
      // Going back to it later need not read the file again while it is unchanged.
      if (file.seen) store.noteTextRead(id, file.nativePath, file.seen, file.content, hash);
    }
    if (!isCurrent()) {
      await ctx.relist();
      await store.setLastOpenedId(ctx.activeId());
      return "stale";
    }
    // The new entry and the tab come in one change of the session: one render of the frame, not two.
    const added = await store.listDocuments();
    ctx.setDocuments(added);
    present(
      id,
      file.nativePath ? file.content : "",
      (ws) => openInWorkset(ws, id, options.preview),
      options.revealSourceLine,
    );
    await store.setLastOpenedId(id);
    announce(store.displayName(added.find((d) => d.id === id) ?? { tentativeName: name }));
    return "opened";
  }

  function importFromResult(file: ImportedFile, options: ImportOptions = {}): Promise<OpenOutcome> {
    const seq = options.activationSeq ?? queue.nextActionSeq();
    return notedOpen((notify) => queue.run(() => importCore(file, options, () => queue.isCurrent(seq), notify)));
  }

  function openFileByPath(path: string, options: OpenOptions = {}): Promise<OpenOutcome> {
    const seq = queue.nextActionSeq();
    const isCurrent = () => queue.isCurrent(seq);
    return notedOpen((notify) =>
      queue.run(async () => {
        if (!isCurrent()) return "stale";
        const known = await store.findDocIdByPath(path);
        markLatest("open.found");
        if (known) return openDocument(known, options, isCurrent);
        const hide = ui.loading(t("documents:openingFileByPath"));
        let read: Awaited<ReturnType<typeof deps.files.readMarkdownFile>>;
        try {
          read = await deps.files.readMarkdownFile(path);
        } finally {
          hide();
        }
        if (!read.ok) {
          if (read.reason === "not-utf8") {
            ctx.warnUnreadable(fileNameOf(path), { kind: "unreadable", notUtf8: true, error: read.error });
            return "unreadable";
          }
          ui.warning(t("documents:fileNotOpenable"));
          return "missing-location";
        }
        if (!isCurrent()) return "stale";
        return importCore(read.file, options, isCurrent, notify);
      }),
    );
  }

  async function importDocument(): Promise<void> {
    const picked: PickedMarkdown | null = await deps.files.pickMarkdownFile();
    if (!picked) return;
    await importFromResult(picked);
  }

  function createDocument(options: { name?: string; content?: string } = {}): Promise<string> {
    queue.nextActionSeq();
    return queue.run(async () => {
      if (ctx.activeId() !== null) await ctx.leaveDocument("新建文档");
      const list = await ctx.relist();
      const name = uniqueName(
        options.name?.trim() || t("documents:untitled"),
        list.map((d) => store.displayName(d)),
      );
      const id = await store.createDocument(name);
      if (options.content) drafts.stashDraft(id, options.content, null);
      await ctx.relist();
      present(id, "", (ws) => openInWorkset(ws, id, false));
      return id;
    });
  }

  /** Gives a document without a file its location; the editor's save then writes the file. */
  async function materializeCore(id: string): Promise<boolean> {
    const entry = await store.getDocumentMeta(id);
    if (!entry) return false;
    if (entry.filePath) return true;
    const path = await deps.files.pickSavePath(store.displayName(entry) + MARKDOWN_SUFFIX);
    if (!path) return false;
    if (!(await store.assignLocation(id, path))) {
      ui.warning(t("documents:locationOccupied"));
      return false;
    }
    // Its file does not exist until the first write.
    baselines.markMoving(id);
    await ctx.relist();
    return true;
  }

  function renameDocument(id: string, name: string): Promise<void> {
    return queue.run(async () => {
      const trimmed = name.trim();
      if (!trimmed) return;
      const entry = await store.getDocumentMeta(id);
      if (!entry) return;
      if (!entry.filePath) {
        await store.setTentativeName(id, uniqueName(trimmed, displayNames(id)));
        await ctx.relist();
        return;
      }
      const oldPath = entry.filePath;
      const name0 = fileNameOf(oldPath);
      const dot = name0.lastIndexOf(".");
      const ext = dot > 0 ? name0.slice(dot) : "";
      let base = trimmed;
      if (ext && base.toLowerCase().endsWith(ext.toLowerCase())) base = base.slice(0, base.length - ext.length);
      if (!isLegalFileName(trimmed) || !isLegalFileName(base)) {
        ui.warning(t("documents:renameIllegalName"));
        return;
      }
      const newPath = joinPath(folderOf(oldPath), base + ext);
      if (newPath === oldPath) return;
      await editor.waitForPersistence(id);
      baselines.markMoving(id);
      try {
        const result = await store.renameLocation(id, newPath, deps.repository.moveFileWithBackup);
        if (result.ok) baselines.clearUnreachable(id);
        else if (result.reason === "occupied-in-list") ui.warning(t("documents:renameOccupied"));
        else ui.warning(t("documents:renameFailed"), 6);
      } catch (e) {
        log.error("改名失败:", e);
        ui.error(t("documents:renameRecoveryFailed"), 8);
      } finally {
        baselines.unmarkMoving(id);
        await ctx.relist();
      }
    });
  }

  function purge(id: string): void {
    drafts.dropDraft(id);
    registry.sealDocument(id);
    registry.dropCachedSession(id);
    marks.purge(id);
    baselines.forget(id);
  }

  /**
   * Tries the keys in order and shows the first that can be shown: a
   * resource tab, or a document whose text loads. Documents whose file is
   * gone (and that hold no draft) leave the workset; unreadable ones stay,
   * but are passed over.
   */
  async function activateFirst(candidates: readonly string[]): Promise<string | null> {
    for (const key of candidates) {
      if (!ctx.state.get().workset.slots.some((s) => s.key === key)) continue;
      if (isResourceKey(key)) {
        ctx.clearEditor();
        ctx.setWorkset((ws) => ({ ...ws, activeKey: key }));
        return key;
      }
      const entry = ctx.entry(key);
      if (!entry) continue;
      const loaded = await ctx.loadDocumentText(key, entry);
      await restoreDraft(key);
      if (loaded.kind === "unreadable") {
        ctx.warnUnreadable(entry, loaded);
        continue;
      }
      const vanished = loaded.kind === "missing-location";
      if (vanished && !drafts.getDraft(key)) {
        ctx.setWorkset((ws) => keepValid(ws, (k) => k !== key));
        continue;
      }
      ctx.rememberScrollOfActive();
      ctx.setWorkset((ws) => ({ ...keepValid(ws, ctx.isValidKey), activeKey: key }));
      ctx.showInEditor(key, vanished ? "" : loaded.content);
      await store.setLastOpenedId(key);
      if (vanished) ui.reportUnreachable(key);
      return key;
    }
    return null;
  }

  /** After tabs were closed or documents removed: drops their keys and shows what is active now. */
  async function reconcileWorkset(removed: readonly string[]): Promise<void> {
    await ctx.relist();
    ctx.setWorkset((ws) => keepValid(closeKeys(ws, removed), ctx.isValidKey));
    const { workset, activeDocId } = ctx.state.get();
    const key = workset.activeKey;
    if (key === null || isResourceKey(key)) {
      if (activeDocId !== null) {
        ctx.clearEditor();
        await store.setLastOpenedId(null);
      }
      return;
    }
    if (key === activeDocId) return;
    const shown = await activateFirst([key, ...successorsOf(workset.slots, key)]);
    if (shown === null) {
      ctx.clearEditor();
      ctx.setWorkset((ws) => ({ ...ws, activeKey: null }));
      await store.setLastOpenedId(null);
    }
  }

  async function withSuspended<T>(ids: readonly string[], body: () => Promise<T>): Promise<T> {
    const release = registry.suspendPersistence(ids);
    try {
      return await body();
    } finally {
      release();
    }
  }

  function removeDocuments(ids: readonly string[], keepEntries: "list-only" | "with-drafts"): Promise<RemovalResult> {
    return queue.run(() =>
      withSuspended(ids, async () => {
        for (const id of ids) await editor.waitForPersistence(id);
        const result = keepEntries === "list-only" ? await store.removeFromList(ids) : await store.deleteDocuments(ids);
        for (const id of result.removed) purge(id);
        await reconcileWorkset(result.removed);
        return { ok: result.removed, failed: result.failed };
      }),
    );
  }

  async function closeOne(id: string, disposition: CloseDisposition): Promise<void> {
    if (!ctx.hasTab(id)) return;
    const body = async () => {
      await editor.waitForPersistence(id);
      if (ctx.activeId() === id) await ctx.leaveDocument("关闭文档", disposition);
      if (disposition === "discard") {
        const entry = ctx.entry(id);
        if (entry && !entry.filePath) await store.removeFromList([id]);
        drafts.dropDraft(id);
        registry.sealDocument(id);
        // The recovery file forgets the discarded text before the tab is gone:
        // a document opened again at once restores its draft from that file.
        await deps.mirror.flushMirror().catch((e: unknown) => sessionRuntimeLog.warn("丢弃后写草稿镜像失败:", id, e));
      }
      marks.saveStatus.drop(id);
    };
    if (disposition === "discard") await withSuspended([id], body);
    else await body();
  }

  function closeDocument(
    id: string,
    disposition: CloseDisposition = "aside",
    options: { passive?: boolean } = {},
  ): Promise<void> {
    if (!options.passive) queue.nextActionSeq();
    return queue.run(async () => {
      if (!ctx.hasTab(id)) return;
      await closeOne(id, disposition);
      await reconcileWorkset([id]);
    });
  }

  function closeDocuments(list: CloseEntry[]): Promise<{ failed: string[] }> {
    queue.nextActionSeq();
    return queue.run(async () => {
      const failed: string[] = [];
      const closed: string[] = [];
      for (const entry of list) {
        if (entry.save) {
          let saved = false;
          try {
            const opened = ctx.activeId() === entry.id || (await openDocument(entry.id, {}, () => true)) === "opened";
            saved = opened && (await editor.requestSave(entry.id));
          } catch (e) {
            log.warn("关闭前保存失败:", entry.id, e);
          }
          if (!saved) {
            failed.push(entry.id);
            continue;
          }
        }
        await closeOne(entry.id, entry.disposition);
        closed.push(entry.id);
      }
      await reconcileWorkset(closed);
      return { failed };
    });
  }

  function closeResourceTabs(keys: string[]): Promise<void> {
    return queue.run(() => reconcileWorkset(keys.filter(isResourceKey)));
  }

  function leaveDocumentView(): Promise<boolean> {
    return queue.run(async () => {
      if (ctx.activeId() === null) return true;
      await ctx.leaveDocument("切换到素材视图");
      ctx.clearEditor();
      return true;
    });
  }

  async function reloadCore(id: string): Promise<boolean> {
    await editor.waitForPersistence(id);
    let text: string | null = null;
    try {
      text = await store.getDocumentContent(id);
    } catch (e) {
      log.warn("重新加载时读取失败:", id, e);
    }
    if (text === null) {
      ui.warning(t("documents:reloadFailedKeepContent"));
      return false;
    }
    drafts.dropDraft(id);
    registry.sealDocument(id);
    marks.saveStatus.drop(id);
    const { contentRevisions, activeDocId, editorRebuildToken } = ctx.state.get();
    ctx.patch({ contentRevisions: { ...contentRevisions, [id]: (contentRevisions[id] ?? 0) + 1 } });
    if (activeDocId === id) {
      editor.suppressNextUnmountSave();
      ctx.showInEditor(id, text);
      ctx.patch({ editorRebuildToken: editorRebuildToken + 1 });
    }
    return true;
  }

  function reloadDocument(id?: string): Promise<void> {
    return queue.run(async () => {
      const target = id ?? ctx.activeId();
      if (target === null) return;
      await withSuspended([target], () => reloadCore(target));
    });
  }

  function restorePreviousVersion(id: string): Promise<void> {
    return queue.run(() =>
      withSuspended([id], async () => {
        await editor.waitForPersistence(id);
        try {
          if (!(await store.restorePreviousContent(id))) {
            ui.warning(t("documents:noPreviousVersion"));
            return;
          }
          const path = await store.getDocPath(id);
          const restored = path === null ? null : await deps.repository.readTextOrNull(path);
          const verdict = restored === null ? null : await editor.verifyPersistable(restored);
          if (verdict && !verdict.corrupt) marks.suspects.clear(id);
          if (ctx.activeId() === id) await reloadCore(id);
          else {
            drafts.dropDraft(id);
            registry.dropCachedSession(id);
            await ctx.relist();
          }
          if (verdict === null) ui.warning(t("documents:restorePreviousUnverified"));
          else if (verdict.corrupt) ui.warning(t("documents:restorePreviousStillSuspect"));
          else ui.success(t("documents:restorePreviousVersionDone"));
        } catch (e) {
          log.error("恢复上一版失败:", e);
          ui.error(t("documents:restorePreviousVersionFailed"));
        }
      }),
    );
  }

  async function getContentSnapshot(id: string): Promise<string | null> {
    if (id === ctx.activeId()) return ctx.currentTextOf(id);
    // The editor's cached session: the original it protects when blocked, else the Markdown it showed.
    const cached = registry.getCachedSession(id)?.record as
      { blocked?: { original?: unknown } | null; capture?: { markdown?: unknown } } | undefined;
    for (const text of [cached?.blocked?.original, cached?.capture?.markdown])
      if (typeof text === "string") return text;
    const draft = drafts.getDraftContent(id);
    if (draft !== undefined) return draft;
    const path = ctx.entry(id)?.filePath;
    if (!path) return null;
    try {
      return await deps.repository.readTextOrNull(path);
    } catch {
      return null;
    }
  }

  /** Writes the document's current text to a file the user picks, with its images; true when a file was written. */
  async function exportMarkdownById(id: string): Promise<boolean> {
    const entry = ctx.entry(id);
    if (!entry) {
      ui.info(t("documents:exportGoneFromList"));
      return false;
    }
    let written = false;
    await ui.runExclusive(t("documents:exportingMarkdown"), async () => {
      const text = await getContentSnapshot(id);
      if (text === null) return { level: "error", title: t("documents:exportFailed") };
      const saved = await deps.files.saveMarkdownFile(store.displayName(entry) + MARKDOWN_SUFFIX, text, {
        copyAssetsFrom: entry.filePath ?? null,
      });
      if (!saved) return null;
      written = true;
      return {
        level: "success",
        title: t("documents:exported", { title: saved.name }),
        description: saved.path,
        actions: [{ label: t("documents:revealFolder"), run: () => ui.revealInFolder(saved.path) }],
      };
    });
    return written;
  }

  async function exportDocument(): Promise<void> {
    const id = ctx.activeId();
    if (id !== null) await exportMarkdownById(id);
  }

  function reopenClosedTab(): Promise<void> {
    return queue.run(async () => {
      for (;;) {
        const ws = ctx.state.get().workset;
        const valid = ws.recentClosed.filter((e) => ctx.isValidKey(e.key));
        if (valid.length !== ws.recentClosed.length) ctx.setWorkset({ ...ws, recentClosed: valid });
        const open = new Set(ws.slots.map((s) => s.key));
        const next = valid.find((e) => !open.has(e.key));
        if (!next) return;
        if (isResourceKey(next.key)) {
          if (ctx.activeId() !== null) await ctx.leaveDocument("切换到素材视图");
          ctx.clearEditor();
          ctx.setWorkset(reopenLast);
          return;
        }
        if (next.key === ctx.activeId()) {
          ctx.setWorkset((w) => ({ ...w, recentClosed: w.recentClosed.filter((e) => e.key !== next.key) }));
          continue;
        }
        const outcome = await openDocument(next.key, {}, () => true, reopenLast);
        if (outcome !== "missing-location") return;
        ctx.setWorkset((w) => ({ ...w, recentClosed: w.recentClosed.filter((e) => e.key !== next.key) }));
      }
    });
  }

  return {
    openDocument,
    activateFirst,
    switchDocument,
    openFileByPath,
    importFromResult,
    importDocument,
    createDocument,
    createSampleDocument: () => createDocument({ name: t("documents:sampleDoc"), content: ui.welcomeGuide() }),
    materializeCore,
    materializeDocument: (id: string) => queue.run(() => materializeCore(id)),
    renameDocument,
    deleteDocuments: (ids: readonly string[]) => removeDocuments(ids, "with-drafts"),
    deleteDocument: (id: string) => removeDocuments([id], "with-drafts"),
    removeDocumentsFromList: (ids: readonly string[]) => removeDocuments(ids, "list-only"),
    closeDocument,
    closeDocuments,
    closeResourceTabs,
    leaveDocumentView,
    reloadDocument,
    restorePreviousVersion,
    hasPreviousVersion: async (id: string) => (await store.getPreviousContent(id)) !== null,
    getContentSnapshot,
    exportMarkdownById,
    exportDocument,
    getActiveDocUpdatedAt: () => {
      const id = ctx.activeId();
      return id === null ? null : (ctx.entry(id)?.updatedAt ?? null);
    },
    keepTabOpen: (key: string) => ctx.setWorkset((ws) => keepOpen(ws, key)),
    toggleTabPinned: (key: string) => queue.run(async () => ctx.setWorkset((ws) => togglePinned(ws, key))),
    moveTab: (key: string, target: string, where: "before" | "after") =>
      queue.run(async () => ctx.setWorkset((ws) => moveKey(ws, key, target, where))),
    reopenClosedTab,
  };
}

export type DocumentActions = ReturnType<typeof createDocumentActions>;
