// The session runtime of a window's page: at start it reads the library and
// the stored tabs, brings back the window's drafts from the draft mirror and
// shows a file it was handed, else its tabs, else the document opened last.
// While it runs it keeps the window's leases equal to its tabs, follows other
// windows' activation requests, opens the files handed to the window, and
// keeps the library in step with changes made elsewhere.
import { createTabLeaseFollower, followDocActivateRequests } from "../leases";
import type { DocumentEntry } from "../ports/documents";
import type { DocumentActions } from "./documentActions";
import { noteNames } from "./openGuard";
import { buildRestorePlan, type RestoreStep } from "./restorePlan";
import type { SessionContext } from "./sessionContext";
import { isResourceKey, isStoredEmptyWorkset, keepValid, sanitizeStoredWorkset } from "./worksets";
import { scopedLog } from "../base/logger";
const log = scopedLog("sessionRuntime");
const openFileLog = scopedLog("open-file");

export const DOC_UPDATED_EVENT = "rvmd-doc-updated";
export const DOC_EDITED_EVENT = "rvmd-doc-edited";
export const DOC_RELOCATED_EVENT = "rvmd-doc-relocated";

// After the editor has taken a document: its next frame has been drawn (or a
// second has passed where the window draws no frames, as when hidden).
const afterShown = () =>
  new Promise<void>((resolve) => {
    const done = () => setTimeout(resolve, 0);
    const timer = setTimeout(resolve, 1000);
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => (clearTimeout(timer), done()));
  });

const byUpdatedDesc = (a: DocumentEntry, b: DocumentEntry) => b.updatedAt - a.updatedAt;

export function createSessionRuntime(ctx: SessionContext, actions: DocumentActions) {
  const { deps } = ctx;
  const { store, mirror, ui } = deps;
  let running: (() => void) | null = null;
  let started: Promise<void> = Promise.resolve();
  let pendingPaths: string[] = [];
  let batch = 0;

  const documentKeys = () =>
    ctx.state
      .get()
      .workset.slots.map((s) => s.key)
      .filter((k) => !isResourceKey(k));

  function mirrorIds() {
    return { knownIds: new Set(ctx.state.get().documents.map((d) => d.id)), ownIds: new Set(documentKeys()) };
  }

  async function retryMirror(): Promise<boolean> {
    const ok = await mirror.retryDraftMirror(mirrorIds());
    if (ok) ui.mirrorRecovered();
    else ui.mirrorFailed(retryMirror);
    return ok;
  }

  /** Opens lists of paths one after another; a newer list stops an older one between two files. */
  async function openPaths(paths: readonly string[]): Promise<void> {
    if (paths.length === 0) return;
    if (!ctx.state.get().isLoaded) {
      pendingPaths.push(...paths);
      return;
    }
    const mine = ++batch;
    for (const path of paths) {
      if (batch !== mine) return;
      try {
        await actions.openFileByPath(path, { preview: false });
      } catch (e) {
        openFileLog.warn("打开文件失败:", path, e);
      }
    }
  }

  async function checkPresence(): Promise<void> {
    if (!ctx.state.get().isLoaded) return;
    try {
      await deps.repository.checkPresence(ctx.state.get().documents);
    } catch (e) {
      log.warn("文件存在性检查失败:", e);
    }
  }

  async function runStep(step: Exclude<RestoreStep, { kind: "open-path" }>): Promise<void> {
    if (step.kind === "restore-workset") {
      const order = [step.activeDocId, ...step.ids.filter((id) => id !== step.activeDocId)];
      deps.openGuard?.begin({ id: step.activeDocId });
      if ((await actions.activateFirst(order)) === null) {
        ctx.setWorkset((ws) => keepValid({ ...ws, activeKey: null }, isResourceKey));
        await store.setLastOpenedId(null);
      }
      return;
    }
    if (step.kind === "restore") {
      deps.openGuard?.begin({ id: step.id });
      await actions.openDocument(step.id, {}, () => true);
      return;
    }
    if (ctx.state.get().documents.length > 0) {
      ctx.clearEditor();
      await store.setLastOpenedId(null);
    }
  }

  async function run(bootOpenPaths: readonly string[], stopped: () => boolean): Promise<void> {
    try {
      const documents = await ctx.relist();
      await store.cleanupOrphanedDocs();
      let storedEmpty = false;
      if (ctx.activeId() === null) {
        const raw = deps.worksetStorage.read();
        storedEmpty = isStoredEmptyWorkset(raw);
        // Kept in memory only: writing it back before anything changed
        // would turn "nothing stored" into "every tab closed".
        ctx.setWorkset(sanitizeStoredWorkset(raw, ctx.isValidKey), false);
      } else {
        ctx.setWorkset((ws) => keepValid(ws, ctx.isValidKey));
      }
      await mirror.resetDraftMirrorAtStart(mirrorIds());
      if (mirror.isDisabled()) ui.mirrorFailed(retryMirror);
      const unfinished = deps.openGuard?.unfinished() ?? null;
      const avoided = documents.filter((d) => noteNames(unfinished, d));
      deps.openGuard?.finish();
      if (avoided.length > 0) {
        // Its tab goes too: a tab left active would show it again.
        const gone = new Set(avoided.map((d) => d.id));
        ctx.setWorkset((ws) => ({
          ...ws,
          slots: ws.slots.filter((s) => !gone.has(s.key)),
          activeKey: ws.activeKey !== null && gone.has(ws.activeKey) ? null : ws.activeKey,
        }));
        for (const doc of avoided)
          ui.warning(ui.text("documents:notReopenedAfterHang", { name: store.displayName(doc) }), 10);
      }
      const plan = buildRestorePlan({
        documentIds: documents.map((d) => d.id),
        lastOpenedId: await store.getLastOpenedId(),
        workset: ctx.state.get().workset,
        storedEmpty,
        activeDocId: ctx.activeId(),
        bootOpenPaths,
        avoidIds: avoided.map((d) => d.id),
      });
      try {
        for (const step of plan) {
          if (stopped()) return;
          if (step.kind === "open-path") {
            deps.openGuard?.begin({ path: step.path });
            const outcome = await actions.openFileByPath(step.path, { announceSuccess: false, preview: false });
            if (outcome === "opened" || outcome === "stale") break;
            continue;
          }
          await ctx.queue.run(() => runStep(step));
        }
      } finally {
        // Only an open that never comes back (a hung page) leaves its note:
        // it goes once a frame is drawn after the open. The start goes on
        // meanwhile: the editor is shown once the session is loaded, and a
        // first start's next frame can be a third of a second away.
        const guard = deps.openGuard;
        if (guard) void afterShown().then(() => guard.finish());
      }
    } catch (e) {
      log.error("文档仓储初始化失败:", e);
      ctx.patch({ initError: e instanceof Error ? e.message : String(e) });
    }
    if (stopped()) return;
    ctx.patch({ isLoaded: true });
    void checkPresence();
    const waiting = pendingPaths;
    pendingPaths = [];
    await openPaths(waiting);
  }

  function listen(target: DocumentSessionDepsTarget, type: string, handler: (e: Event) => void): () => void {
    if (!target) return () => undefined;
    target.addEventListener(type, handler);
    return () => target.removeEventListener(type, handler);
  }

  function follow(): Array<() => void> {
    const follower = createTabLeaseFollower(deps.leases);
    let lastWorkset = ctx.state.get().workset;
    let lastDocuments = ctx.state.get().documents;
    follower.sync(documentKeys());
    const onState = () => {
      const { workset, documents, activeDocId, isLoaded } = ctx.state.get();
      if (workset !== lastWorkset) {
        lastWorkset = workset;
        follower.sync(workset.slots.map((s) => s.key));
      }
      if (documents !== lastDocuments) {
        lastDocuments = documents;
        // The active document left the library (another window removed it).
        if (isLoaded && activeDocId !== null && !documents.some((d) => d.id === activeDocId)) {
          void actions
            .closeDocument(activeDocId, "aside", { passive: true })
            .catch((e) => log.warn("被动关闭文档失败:", activeDocId, e));
        }
      }
    };
    const onUnreachable = () => {
      const id = ctx.activeId();
      if (id !== null && deps.baselines.isUnreachable(id)) void ctx.keepTextOfVanished(id);
    };
    const onUpdated = (e: Event) => {
      const detail = (e as CustomEvent<{ docId?: unknown; updatedAt?: unknown }>).detail;
      if (!detail || typeof detail.docId !== "string" || typeof detail.updatedAt !== "number") return;
      const { docId, updatedAt } = detail as { docId: string; updatedAt: number };
      const documents = ctx.state.get().documents;
      if (!documents.some((d) => d.id === docId && (d.updatedAt !== updatedAt || d.firstWritePending))) return;
      // The write that sent the event is done, the first one included.
      const written = (d: DocumentEntry): DocumentEntry => {
        const { firstWritePending: _done, ...rest } = d;
        return { ...rest, updatedAt };
      };
      ctx.setDocuments(documents.map((d) => (d.id === docId ? written(d) : d)).sort(byUpdatedDesc));
    };
    const onEdited = (e: Event) => {
      const id = (e as CustomEvent<unknown>).detail;
      if (typeof id === "string" && ctx.state.get().workset.activeKey === id) actions.keepTabOpen(id);
    };
    const onRelocated = () => void ctx.relist().catch((e) => log.warn("重新读取文档列表失败:", e));
    const onVisible = () => {
      if (typeof document === "undefined" || document.visibilityState === "visible") void checkPresence();
    };
    deps.editor.setEnsureLocationHandler(() => {
      const id = ctx.activeId();
      return id === null ? Promise.resolve(false) : actions.materializeCore(id);
    });
    return [
      ctx.state.subscribe(onState),
      deps.baselines.subscribeUnreachable(onUnreachable),
      followDocActivateRequests((id) => actions.switchDocument(id), deps.listenActivateRequests),
      listen(deps.events, DOC_UPDATED_EVENT, onUpdated),
      listen(deps.events, DOC_EDITED_EVENT, onEdited),
      listen(deps.events, DOC_RELOCATED_EVENT, onRelocated),
      listen(deps.events, "focus", () => void checkPresence()),
      listen(deps.visibility, "visibilitychange", onVisible),
      () => deps.editor.setEnsureLocationHandler(null),
    ];
  }

  /**
   * Starts the runtime with the paths handed to the window; answers the stop
   * function. A second start is ignored until the first one was stopped.
   */
  function start(bootOpenPaths: readonly string[]): () => void {
    if (running) return running;
    let stopped = false;
    const cleanups = follow();
    const stop = () => {
      if (stopped) return;
      stopped = true;
      for (const cleanup of cleanups) cleanup();
      if (running === stop) running = null;
    };
    running = stop;
    started = run(bootOpenPaths, () => stopped);
    return stop;
  }

  /** Settles when the last start has finished its restore. */
  const ready = () => started;

  return { start, ready, openPaths, retryMirror, checkPresence };
}

type DocumentSessionDepsTarget = Pick<EventTarget, "addEventListener" | "removeEventListener"> | null | undefined;
