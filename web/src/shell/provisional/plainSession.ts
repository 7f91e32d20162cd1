// The window's document session while documents are edited as plain text:
// which documents have a tab, which one is active, the text each was loaded
// with, and the drafts of an earlier run that wait to be restored. Openings
// run one at a time with an activation number, so a superseded one ends
// "stale"; every text the user types goes to the draft map, which the draft
// mirror copies to the native recovery file.
import type { DiskBaselines } from "../../documents/diskState";
import type { DiskAlertReason } from "../../documents/diskWatcher";
import type { DocumentIndexEntry } from "../../documents/documentIndex";
import type { DocumentStore } from "../../documents/documentStore";
import type { DraftMap } from "../../documents/draftMap";
import type { DraftMirror, MirrorEntry } from "../../documents/draftMirror";
import type { FileRepository } from "../../documents/fileRepository";
import { claimForOpening, createTabLeaseFollower, followDocActivateRequests, type LeaseOps } from "../../leases";
import type { OpenOutcome } from "../../ports/documents";
import { createObservable, type Observable } from "../../base/observable";
import { baseName, parentPath, pathSeparatorOf } from "../paths";

export interface RecoveredDraft {
  id: string;
  name: string;
  content: string;
}

export interface PlainSessionState {
  isLoaded: boolean;
  initError: string | null;
  /** The documents with a tab, in tab order. */
  tabs: DocumentIndexEntry[];
  activeDocId: string | null;
  /** What each open document's file held when it was last read or written ("" without a file). */
  persisted: ReadonlyMap<string, string>;
  /** Drafts left by an earlier run, waiting for the user to restore them. */
  recovered: RecoveredDraft[];
  /** Raised for a document each time its text is read anew from its file, so its editor reloads it. */
  revisions: Readonly<Record<string, number>>;
}

export interface SessionNotices {
  /** Shows a loading message; the answer hides it. */
  loading(text: string): () => void;
  success(text: string): void;
  warning(text: string): void;
  /** The draft mirror cannot write; `retry` tries again. */
  mirrorFailed(retry: () => Promise<boolean>): void;
  mirrorRecovered(): void;
}

export interface PlainSessionDeps {
  store: Pick<
    DocumentStore,
    | "listDocuments"
    | "findDocIdByPath"
    | "createDocument"
    | "getDocumentMeta"
    | "getDocumentContent"
    | "setDocumentContent"
    | "setLastOpenedId"
    | "assignLocation"
    | "displayName"
  >;
  repository: Pick<FileRepository, "readTextOrNull" | "diskGate" | "atomicWrite">;
  baselines: DiskBaselines;
  drafts: DraftMap;
  mirror: Pick<DraftMirror, "resetDraftMirrorAtStart" | "readMirrorEntries" | "restoreDraftFromMirror" | "retryDraftMirror" | "isDisabled">;
  leases: LeaseOps;
  listenActivateRequests?: (onRequest: (docId: string) => void) => () => void;
  windowLabel(): string | null;
  /** Asks the user where to write a file; null when cancelled. */
  pickSavePath(suggestedPath: string): Promise<string | null>;
  /** A save found the file changed or gone: the outside-change question is asked. */
  reportConflict(docId: string, reason: DiskAlertReason): void;
  /** Lets the editor set the shown document aside (written or kept as a draft) before another is shown. */
  leaveEditor?(): Promise<boolean>;
  /** The editor's current text of a document it shows, if any. */
  editorText?(id: string): string | null;
  notices: SessionNotices;
  text(key: string, vars?: Record<string, string>): string;
}

export interface OpenOptions {
  preview?: boolean;
  revealSourceLine?: number;
  announceSuccess?: boolean;
}

const MARKDOWN_SUFFIX = ".md";

export function createPlainSession(deps: PlainSessionDeps) {
  const { store, repository, baselines, drafts, mirror } = deps;
  const state: Observable<PlainSessionState> = createObservable<PlainSessionState>({
    isLoaded: false,
    initError: null,
    tabs: [],
    activeDocId: null,
    persisted: new Map(),
    recovered: [],
    revisions: {},
  });
  const patch = (change: Partial<PlainSessionState> | ((s: PlainSessionState) => Partial<PlainSessionState>)) =>
    state.set((s) => ({ ...s, ...(typeof change === "function" ? change(s) : change) }));

  let queueTail: Promise<unknown> = Promise.resolve();
  let activation = 0;
  let batch = 0;
  let pendingPaths: string[] = [];
  let started: Promise<void> | null = null;
  const saving = new Map<string, Promise<boolean>>();

  /** Runs document actions one after another, whether the previous one failed or not. */
  function enqueue<T>(action: () => Promise<T>): Promise<T> {
    const run = queueTail.then(action, action);
    queueTail = run.catch(() => undefined);
    return run;
  }

  const hasTab = (id: string) => state.get().tabs.some((t) => t.id === id);
  const nameOf = (entry: Pick<DocumentIndexEntry, "filePath" | "tentativeName">) => store.displayName(entry);

  function currentText(id: string): string {
    return deps.editorText?.(id) ?? drafts.getDraftContent(id) ?? state.get().persisted.get(id) ?? "";
  }

  function setPersisted(id: string, text: string, reread: boolean): void {
    patch((s) => {
      const persisted = new Map(s.persisted);
      persisted.set(id, text);
      const revisions = reread ? { ...s.revisions, [id]: (s.revisions[id] ?? 0) + 1 } : s.revisions;
      return { persisted, revisions };
    });
  }

  function showDocument(entry: DocumentIndexEntry, text: string): void {
    patch((s) => {
      const persisted = new Map(s.persisted);
      persisted.set(entry.id, text);
      const tabs = s.tabs.some((t) => t.id === entry.id) ? s.tabs.map((t) => (t.id === entry.id ? entry : t)) : [...s.tabs, entry];
      return { tabs, activeDocId: entry.id, persisted, recovered: s.recovered.filter((r) => r.id !== entry.id) };
    });
  }

  async function openDocument(id: string, isCurrent: () => boolean): Promise<OpenOutcome> {
    if (!isCurrent()) return "stale";
    if (state.get().activeDocId === id) return "opened";
    const entry = await store.getDocumentMeta(id);
    if (!entry) return "missing-location";
    let text = "";
    let missing = false;
    if (entry.filePath) {
      const read = await store.getDocumentContent(id);
      if (read === null && !entry.firstWritePending) missing = true;
      else baselines.clearUnreachable(id);
      text = read ?? "";
    }
    if (!isCurrent()) return "stale";
    try {
      // Unsaved text of an earlier run comes back with the document.
      await mirror.restoreDraftFromMirror(id);
    } catch (e) {
      console.warn("[sessionRuntime] 从草稿镜像恢复失败（草稿仍留在镜像中）:", id, e);
    }
    if (!isCurrent()) return "stale";
    if (missing) {
      baselines.markUnreachable(id);
      // A vanished file whose unsaved text is still here opens anyway, so the
      // text can be written elsewhere or the file made again.
      if (!drafts.getDraft(id)) return "missing-location";
    }
    await store.setLastOpenedId(id);
    const claim = await claimForOpening(id, { isSuperseded: () => !isCurrent(), hasTab }, deps.leases);
    if (claim !== "acquired") return claim;
    if (state.get().activeDocId !== null && deps.leaveEditor) {
      try {
        await deps.leaveEditor();
      } catch (e) {
        console.warn("[sessionRuntime] 离开当前文档时落盘失败（文本已留作草稿）:", e);
      }
      if (!isCurrent()) return "stale";
    }
    showDocument(entry, text);
    if (missing) deps.reportConflict(id, "unreachable");
    return "opened";
  }

  function switchDocument(id: string): Promise<OpenOutcome> {
    const mine = ++activation;
    return enqueue(() => openDocument(id, () => activation === mine));
  }

  function openFileByPath(path: string, options: OpenOptions = {}): Promise<OpenOutcome> {
    const mine = ++activation;
    const isCurrent = () => activation === mine;
    return enqueue(async () => {
      if (!isCurrent()) return "stale";
      const known = await store.findDocIdByPath(path);
      if (known) return openDocument(known, isCurrent);
      const hide = deps.notices.loading(deps.text("documents:openingFileByPath"));
      let content: string | null;
      try {
        content = await repository.readTextOrNull(path);
      } catch {
        content = null;
      } finally {
        hide();
      }
      if (content === null) {
        deps.notices.warning(deps.text("documents:fileNotOpenable"));
        return "missing-location";
      }
      if (!isCurrent()) return "stale";
      let id: string;
      try {
        id = await store.createDocument(null, { filePath: path });
      } catch (e) {
        // Another window took the same file into the library meanwhile.
        const taken = await store.findDocIdByPath(path);
        if (!taken) throw e;
        id = taken;
      }
      const outcome = await openDocument(id, isCurrent);
      if (outcome === "opened" && options.announceSuccess !== false) {
        deps.notices.success(deps.text("documents:imported", { title: nameOf({ filePath: path }) }));
      }
      return outcome;
    });
  }

  /** Opens later lists of paths; a newer list stops an older one between two files. */
  async function openPaths(paths: string[]): Promise<void> {
    if (paths.length === 0) return;
    if (!state.get().isLoaded) {
      pendingPaths.push(...paths);
      return;
    }
    const mine = ++batch;
    for (const path of paths) {
      if (batch !== mine) return;
      try {
        await openFileByPath(path, { preview: false });
      } catch (e) {
        console.warn("[open-file] 打开文件失败:", path, e);
      }
    }
  }

  function editText(id: string, text: string): void {
    const persisted = state.get().persisted.get(id) ?? "";
    if (text === persisted) drafts.dropDraft(id);
    else drafts.stashDraft(id, text, baselines.getBaselineHash(id));
  }

  function suggestedPath(entry: DocumentIndexEntry): string {
    const name = nameOf(entry) + MARKDOWN_SUFFIX;
    if (!entry.filePath) return name;
    const folder = parentPath(entry.filePath);
    if (!folder || folder === ".") return name;
    const separator = pathSeparatorOf(entry.filePath);
    return folder.endsWith(separator) ? folder + name : folder + separator + name;
  }

  /** Gives a document without a file its location, asking the user; false when it has none afterwards. */
  async function ensureLocation(id: string): Promise<boolean> {
    const entry = await store.getDocumentMeta(id);
    if (!entry) return false;
    if (entry.filePath) return true;
    const path = await deps.pickSavePath(suggestedPath(entry));
    if (!path) return false;
    if (!(await store.assignLocation(id, path))) {
      deps.notices.warning(deps.text("documents:locationOccupied"));
      return false;
    }
    // The file does not exist until this first write.
    baselines.markMoving(id);
    const placed = await store.getDocumentMeta(id);
    if (placed) patch((s) => ({ tabs: s.tabs.map((t) => (t.id === id ? placed : t)) }));
    return true;
  }

  async function saveOnce(id: string, text: string): Promise<boolean> {
    if (!(await ensureLocation(id))) return false;
    const entry = await store.getDocumentMeta(id);
    const path = entry?.filePath;
    if (!entry || !path) return false;
    const gate = await repository.diskGate(id, path);
    if (gate !== "clean") {
      console.warn(
        gate === "diverged"
          ? "[sessionRuntime] 保存前发现磁盘已被外部改动，写入已拦下，等待用户裁决"
          : "[sessionRuntime] 保存前发现磁盘上的这一份读不到，写入已拦下，等待用户裁决",
      );
      deps.reportConflict(id, gate);
      return false;
    }
    try {
      await store.setDocumentContent(id, text);
    } catch (e) {
      console.error("[sessionRuntime] 保存失败:", id, e);
      deps.notices.warning(deps.text("editor:core.saveFailedShort"));
      return false;
    }
    const saved = (await store.getDocumentMeta(id)) ?? { ...entry, filePath: path };
    patch((s) => {
      const persisted = new Map(s.persisted);
      persisted.set(id, text);
      return { persisted, tabs: s.tabs.map((t) => (t.id === id ? saved : t)) };
    });
    // Text typed while the save ran stays a draft.
    drafts.dropDraftIfContent(id, text);
    return true;
  }

  /**
   * Writes the text the document shows at the call to its file (asking for a
   * file first when it has none); saves of one document run in call order.
   */
  function save(id: string): Promise<boolean> {
    const text = currentText(id);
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

  /** Replaces the text with the file's; a file that cannot be read keeps text and draft. */
  async function reload(id: string): Promise<void> {
    await (saving.get(id) ?? Promise.resolve()).catch(() => undefined);
    const text = await store.getDocumentContent(id);
    if (text === null) {
      deps.notices.warning(deps.text("documents:reloadFailedKeepContent"));
      return;
    }
    drafts.dropDraft(id);
    setPersisted(id, text, true);
  }

  /** Writes the current text to a new file; the document keeps its own file. */
  async function saveAs(id: string): Promise<boolean> {
    const entry = await store.getDocumentMeta(id);
    if (!entry) return false;
    const path = await deps.pickSavePath(suggestedPath(entry));
    if (!path) return false;
    try {
      await repository.atomicWrite(path, currentText(id));
    } catch (e) {
      console.error("[sessionRuntime] 另存为失败:", path, e);
      deps.notices.warning(deps.text("documents:exportFailed"));
      return false;
    }
    deps.notices.success(deps.text("documents:exported", { title: baseName(path) }));
    return true;
  }

  function startIds(docs: readonly DocumentIndexEntry[]) {
    return { knownIds: new Set(docs.map((d) => d.id)), ownIds: new Set(state.get().tabs.map((t) => t.id)) };
  }

  async function retryMirror(): Promise<boolean> {
    const ok = await mirror.retryDraftMirror(startIds(await store.listDocuments()));
    if (ok) deps.notices.mirrorRecovered();
    else deps.notices.mirrorFailed(retryMirror);
    return ok;
  }

  // The drafts of an earlier run. The window "main" is the one that outlives
  // a restart, so it offers them; other windows start with nothing to offer.
  async function findRecovered(): Promise<RecoveredDraft[]> {
    if (deps.windowLabel() !== "main" && deps.windowLabel() !== null) return [];
    let entries: MirrorEntry[] = [];
    try {
      entries = await mirror.readMirrorEntries();
    } catch (e) {
      console.warn("[sessionRuntime] 读取草稿镜像失败:", e);
    }
    const docs = new Map((await store.listDocuments()).map((d) => [d.id, d]));
    const seen = new Set<string>();
    const found: RecoveredDraft[] = [];
    const offer = (id: string, content: string) => {
      const entry = docs.get(id);
      if (!entry || seen.has(id)) return;
      seen.add(id);
      found.push({ id, name: nameOf(entry), content });
    };
    for (const e of entries) offer(e.id, e.content);
    // Drafts the mirror took back into the library after it lost its list.
    for (const [id, d] of drafts.getDrafts()) offer(id, d.content);
    return found;
  }

  async function runStart(bootOpenPaths: readonly string[]): Promise<void> {
    try {
      const docs = await store.listDocuments();
      await mirror.resetDraftMirrorAtStart(startIds(docs));
      if (mirror.isDisabled()) deps.notices.mirrorFailed(retryMirror);
      const recovered = await findRecovered();
      patch({ recovered });
      const last = bootOpenPaths[bootOpenPaths.length - 1];
      if (last !== undefined && state.get().activeDocId === null) {
        await openFileByPath(last, { announceSuccess: false, preview: false });
      }
    } catch (e) {
      console.error("[sessionRuntime] 文档仓储初始化失败:", e);
      patch({ initError: e instanceof Error ? e.message : String(e) });
    }
    patch({ isLoaded: true });
    const waiting = pendingPaths;
    pendingPaths = [];
    await openPaths(waiting);
  }

  /** Runs once per page: mirror reset, the drafts to offer, the last boot path. */
  function start(bootOpenPaths: readonly string[]): Promise<void> {
    if (!started) started = runStart(bootOpenPaths);
    return started;
  }

  /** Keeps the window's leases equal to its tabs and follows other windows' activation requests. */
  function attach(): () => void {
    const follower = createTabLeaseFollower(deps.leases);
    let lastTabs: DocumentIndexEntry[] | null = null;
    const follow = () => {
      const { tabs } = state.get();
      if (tabs === lastTabs) return;
      lastTabs = tabs;
      follower.sync(tabs.map((t) => t.id));
    };
    follow();
    const unsubscribe = state.subscribe(follow);
    const stopRequests = followDocActivateRequests(switchDocument, deps.listenActivateRequests);
    return () => {
      unsubscribe();
      stopRequests();
    };
  }

  return {
    state,
    start,
    attach,
    openFileByPath,
    switchDocument,
    openPaths,
    editText,
    currentText,
    save,
    ensureLocation,
    /** The editor wrote the text to the document's file. */
    notePersisted: (id: string, text: string) => setPersisted(id, text, false),
    reload,
    saveAs,
    /** Whether the text differs from what the file held (a draft exists). */
    hasUnsavedText: (id: string) => drafts.getDraft(id) !== undefined,
  };
}

export type PlainSession = ReturnType<typeof createPlainSession>;
