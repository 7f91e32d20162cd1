// The window's document session state (`DocumentSessionStore`) and the
// helpers every document action shares: relisting the library, storing the
// workset, loading a document's text, leaving the shown document, handing a
// text to the editor. The actions themselves are in documentActions.ts, the
// start-up and the listeners in sessionRuntime.ts.
import { createObservable, type Observable } from "../base/observable";
import type { LeaseOps } from "../leases";
import type { DocumentEntry, DocumentSessionState, Workset } from "../ports/documents";
import { EMPTY_SESSION_STATE } from "../ports/documents";
import { createActionQueue } from "./actionQueue";
import type { DiskBaselines } from "./diskState";
import type { DocumentMarks, ScrollAnchor } from "./documentMarks";
import type { DocumentStore } from "./documentStore";
import type { DraftMap } from "./draftMap";
import type { DraftMirror } from "./draftMirror";
import type { EditorLink, LeaveIntent } from "./editorLink";
import type { FileRepository } from "./fileRepository";
import type { FilePickers } from "./filePickers";
import { isNotUtf8Error } from "./filePickers";
import type { SessionRegistry } from "./sessionRegistry";
import type { OpenGuard } from "./openGuard";
import type { WorksetStorage } from "./worksetStorage";
import { isResourceKey } from "./worksets";
import { scopedLog } from "../base/logger";
import { markLatest } from "../base/milestones";
const log = scopedLog("documents");
const sessionRuntimeLog = scopedLog("sessionRuntime");

export interface SessionNotice {
  level: "success" | "info" | "warning" | "error";
  title: string;
  description?: string;
  actions?: Array<{ label: string; run(): unknown }>;
}

/** What the session needs of the window's frame: texts, messages, notices and the exclusive action runner. */
export interface SessionUi {
  text(key: string, vars?: Record<string, unknown>): string;
  /** Shows a loading message; the answer hides it. */
  loading(text: string): () => void;
  success(text: string): void;
  info(text: string): void;
  warning(text: string, seconds?: number): void;
  error(text: string, seconds?: number): void;
  /** The draft mirror cannot write; `retry` tries again. */
  mirrorFailed(retry: () => Promise<boolean>): void;
  mirrorRecovered(): void;
  /** Runs a long action alone in the window; its answer becomes the closing notice (none: nothing to say). */
  runExclusive(label: string, body: () => Promise<SessionNotice | null>): Promise<void>;
  /** Asks what to do about a document whose file is gone. */
  reportUnreachable(id: string): void;
  revealInFolder(path: string): void;
  /** The Markdown of the built-in welcome guide. */
  welcomeGuide(): string;
  timing?(name: string, ms: number): void;
}

export interface DocumentSessionDeps {
  store: DocumentStore;
  repository: Pick<FileRepository, "readTextOrNull" | "moveFileWithBackup" | "checkPresence">;
  baselines: DiskBaselines;
  drafts: DraftMap;
  mirror: Pick<
    DraftMirror,
    | "resetDraftMirrorAtStart"
    | "restoreDraftFromMirror"
    | "retryDraftMirror"
    | "isDisabled"
    | "flushMirror"
    | "readMirrorEntries"
  >;
  registry: SessionRegistry;
  marks: DocumentMarks;
  leases: LeaseOps;
  listenActivateRequests?(onRequest: (docId: string) => void): () => void;
  editor: EditorLink;
  files: Pick<FilePickers, "readMarkdownFile" | "pickMarkdownFile" | "pickSavePath" | "saveMarkdownFile">;
  worksetStorage: WorksetStorage;
  /** Notes the document a start opens on its own until the editor has shown it. */
  openGuard?: OpenGuard;
  /** The editor's scroll position, read when a document is left; and a scroll back to the top. */
  scroll?: { read(): ScrollAnchor | null; toTop(): void };
  /** The page's window, for the documents' window events, focus and visibility. */
  events?: Pick<EventTarget, "addEventListener" | "removeEventListener"> | null;
  visibility?: Pick<EventTarget, "addEventListener" | "removeEventListener"> | null;
  now?(): number;
  ui: SessionUi;
}

export type LoadedText =
  | { kind: "open"; content: string }
  | { kind: "missing-location" }
  | { kind: "unreadable"; notUtf8: boolean; error: unknown };

function sameEntry(a: DocumentEntry, b: DocumentEntry): boolean {
  const keys = Object.keys(a) as Array<keyof DocumentEntry>;
  return keys.length === Object.keys(b).length && keys.every((k) => a[k] === b[k]);
}

const sameEntries = (a: readonly DocumentEntry[], b: readonly DocumentEntry[]) =>
  a.length === b.length && a.every((d, i) => sameEntry(d, b[i]!));

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function createSessionContext(deps: DocumentSessionDeps) {
  const { store, baselines, drafts, editor, ui } = deps;
  const state: Observable<DocumentSessionState> = createObservable<DocumentSessionState>(EMPTY_SESSION_STATE);
  const queue = createActionQueue();
  let entries = new Map<string, DocumentEntry>();
  let lastLoadedText = "";
  let editorText: { id: string; text: string } | null = null;

  const patch = (change: Partial<DocumentSessionState>) => state.set((s) => ({ ...s, ...change }));
  const isValidKey = (key: string) => isResourceKey(key) || entries.has(key);
  const hasTab = (id: string) => state.get().workset.slots.some((s) => s.key === id);
  const activeId = () => state.get().activeDocId;

  /** Takes the library's list; a list equal to the one held changes nothing (and re-renders nothing). */
  function setDocuments(documents: DocumentEntry[]): void {
    if (sameEntries(state.get().documents, documents)) return;
    entries = new Map(documents.map((d) => [d.id, d]));
    patch({ documents });
  }

  async function relist(): Promise<DocumentEntry[]> {
    const documents = await store.listDocuments();
    setDocuments(documents);
    return documents;
  }

  /** Stores the workset; `persist` false keeps it in memory only (start-up, before anything changed). */
  function setWorkset(next: Workset | ((current: Workset) => Workset), persist = true): void {
    const current = state.get().workset;
    const ws = typeof next === "function" ? next(current) : next;
    if (ws === current) return;
    patch({ workset: ws });
    if (!persist) return;
    try {
      deps.worksetStorage.write(ws);
    } catch (e) {
      sessionRuntimeLog.warn("标签状态写入失败:", e);
      ui.error(ui.text("documents:worksetPersistFailed"));
    }
  }

  function displayName(entry: Pick<DocumentEntry, "filePath" | "tentativeName"> | undefined): string {
    return entry ? store.displayName(entry) : ui.text("documents:untitled");
  }

  /**
   * The document's text for the editor. Waits for its pending writes; a
   * document without a file has no text of its own (its text is the draft).
   */
  async function loadDocumentText(id: string, entry: DocumentEntry): Promise<LoadedText> {
    await editor.waitForPersistence(id);
    if (!entry.filePath) return { kind: "open", content: "" };
    let text: string | null;
    try {
      text = await store.getDocumentContent(id);
    } catch (error) {
      // The file is there but is no text this page can show: it is left
      // exactly as it is, and never written back.
      log.warn("文档正文无法读取，保持原样不写回:", entry.filePath, error);
      return { kind: "unreadable", notUtf8: isNotUtf8Error(error), error };
    }
    if (text === null && !entry.firstWritePending) {
      baselines.markUnreachable(id);
      return { kind: "missing-location" };
    }
    baselines.clearUnreachable(id);
    return { kind: "open", content: text ?? "" };
  }

  /** Tells the user, in words of its own, why a file could not be opened. */
  function warnUnreadable(
    entryOrName: DocumentEntry | string,
    loaded: Extract<LoadedText, { kind: "unreadable" }>,
  ): void {
    const name = typeof entryOrName === "string" ? entryOrName : displayName(entryOrName);
    ui.warning(
      loaded.notUtf8
        ? ui.text("documents:fileNotUtf8", { name })
        : ui.text("documents:fileNotReadable", { name, error: errorText(loaded.error) }),
      8,
    );
  }

  /** The text the window has of the shown document: the editor's, else what the user typed, else what was loaded. */
  async function currentTextOf(id: string): Promise<string | null> {
    if (id !== activeId()) return null;
    const fromEditor = await editor.getCurrentMarkdown(id);
    if (fromEditor !== null) return fromEditor;
    if (editorText?.id === id) return editorText.text;
    return drafts.getDraftContent(id) ?? lastLoadedText;
  }

  /**
   * A document whose file vanished keeps its text: when the window shows it
   * and holds no draft of it, the text it has becomes the draft, so that it
   * survives closing the tab, a restart and the draft mirror.
   */
  async function keepTextOfVanished(id: string): Promise<void> {
    if (!baselines.isUnreachable(id) || baselines.isMoving(id) || drafts.getDraft(id)) return;
    const text = await currentTextOf(id);
    if (text === null || drafts.getDraft(id)) return;
    drafts.stashDraft(id, text, baselines.getBaselineHash(id));
  }

  /** Asks the editor to persist the shown document before it is left. */
  async function leaveDocument(reason: string, disposition: LeaveIntent = "aside"): Promise<boolean> {
    const id = activeId();
    if (id !== null && disposition === "aside") await keepTextOfVanished(id);
    const ok = await editor.flushBeforeLeave(disposition);
    if (!ok) log.warn(`${reason}前落盘未通过：内容被判不可信，仓储保留上一版完好内容`);
    return ok;
  }

  function rememberScrollOfActive(): void {
    const id = activeId();
    if (id === null || !deps.scroll) return;
    deps.marks.rememberScroll(id, deps.scroll.read());
    deps.scroll.toTop();
  }

  function showInEditor(id: string, text: string): void {
    markLatest("open.handed");
    lastLoadedText = text;
    editorText = null;
    patch({ activeDocId: id, activeDocContent: text });
  }

  function clearEditor(): void {
    if (activeId() === null) return;
    rememberScrollOfActive();
    lastLoadedText = "";
    editorText = null;
    patch({ activeDocId: null, activeDocContent: "" });
  }

  return {
    deps,
    state,
    queue,
    patch,
    entry: (id: string) => entries.get(id),
    isValidKey,
    hasTab,
    activeId,
    setDocuments,
    relist,
    setWorkset,
    displayName,
    loadDocumentText,
    warnUnreadable,
    currentTextOf,
    keepTextOfVanished,
    leaveDocument,
    rememberScrollOfActive,
    showInEditor,
    clearEditor,
    lastLoadedText: () => lastLoadedText,
    noteEditorText(text: string): void {
      const id = activeId();
      editorText = id === null ? null : { id, text };
    },
  };
}

export type SessionContext = ReturnType<typeof createSessionContext>;
