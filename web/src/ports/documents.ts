// What the shell uses of documents and drafts. The document library installs
// the real operations; the window slot is complete here because the boot
// needs it before anything else has loaded. Every member has a safe default,
// so a module that runs before the library is installed sees an empty,
// not-yet-loaded window.
import type { ComponentType } from "react";
import { createObservable, type Observable } from "../base/observable";
import { currentWindowLabel, isNativeShell } from "../bridge/host";
import { createPort, notInstalled } from "./port";

/**
 * How an opening ended. "unreadable": the file is there but cannot be shown
 * as text (not UTF-8, or a read error other than "missing"); it is left as it is.
 */
export type OpenOutcome = "opened" | "stale" | "missing-location" | "held-elsewhere" | "unreadable";

/** A document of the library, as the index lists it. */
export interface DocumentEntry {
  id: string;
  tentativeName?: string;
  nameCustomized?: true;
  createdAt: number;
  updatedAt: number;
  rev: number;
  filePath?: string;
  firstWritePending?: true;
}

/** A tab: a document id, or "resource:" followed by the path of an image or media file. */
export interface WorksetSlot {
  key: string;
  pinned: boolean;
  preview?: true;
}

/** A closed tab; `index` counts the remaining tabs that stood before it. */
export interface RecentClosedEntry {
  key: string;
  pinned: boolean;
  index: number;
}

export interface Workset {
  slots: WorksetSlot[];
  activeKey: string | null;
  /** Newest first, at most 20. */
  recentClosed: RecentClosedEntry[];
}

export interface DocumentSessionState {
  /** The library, newest first. */
  documents: DocumentEntry[];
  activeDocId: string | null;
  /** The text handed to the editor when the active document was loaded. */
  activeDocContent: string;
  workset: Workset;
  /** Bumped for a document whenever its text is replaced from outside the editor. */
  contentRevisions: Readonly<Record<string, number>>;
  /** A change rebuilds the editor. */
  editorRebuildToken: number;
  isLoaded: boolean;
  initError: string | null;
}

export type SavePhase = "unmaterialized" | "first-write-pending" | "unsaved" | "saving" | "failed" | "saved";

export interface SaveView {
  phase: SavePhase;
  hasVolatileContent: boolean;
}

export type SaveStatus = "idle" | "saving" | "failed" | "unsaved";
export type CloseDisposition = "aside" | "discard";
export type CloseDecision = "ask" | CloseDisposition;
export type SaveMode = "auto" | "manual";

export interface CloseEntry {
  id: string;
  disposition: CloseDisposition;
  save: boolean;
}

export interface OpenOptions {
  preview?: boolean;
  revealSourceLine?: number;
  announceSuccess?: boolean;
}

export interface RemovalResult {
  ok: string[];
  failed: string[];
}

/** The answer of `useDocumentSession`: the window's document state and its document actions. */
export interface DocumentSessionApi extends DocumentSessionState {
  waitForDocumentActions(): Promise<void>;
  runDocumentAction<T>(action: () => Promise<T>): Promise<T>;
  /** The activation counter shared by every opening of this window. */
  activationSequence: { next(): number; isCurrent(seq: number): boolean };
  setWorkset(next: Workset | ((current: Workset) => Workset)): void;
  leaveDocumentView(): Promise<boolean>;
  getActiveDocId(): string | null;
  createDocument(options?: { name?: string; content?: string }): Promise<string>;
  createSampleDocument(): Promise<string>;
  switchDocument(id: string, options?: { revealSourceLine?: number; preview?: boolean }): Promise<OpenOutcome>;
  keepTabOpen(key: string): void;
  closeDocument(id: string, disposition?: CloseDisposition, options?: { passive?: boolean }): Promise<void>;
  closeDocuments(entries: CloseEntry[]): Promise<{ failed: string[] }>;
  closeResourceTabs(keys: string[]): Promise<void>;
  toggleTabPinned(key: string): Promise<void>;
  moveTab(key: string, target: string, where: "before" | "after"): Promise<void>;
  reopenClosedTab(): Promise<void>;
  materializeDocument(id: string): Promise<boolean>;
  renameDocument(id: string, name: string): Promise<void>;
  deleteDocument(id: string): Promise<RemovalResult>;
  deleteDocuments(ids: string[]): Promise<RemovalResult>;
  removeDocumentsFromList(ids: string[]): Promise<RemovalResult>;
  importDocument(): Promise<void>;
  openFileByPath(path: string, options?: OpenOptions): Promise<OpenOutcome>;
  exportDocument(): Promise<void>;
  /** True when a file was written. */
  exportMarkdownById(id: string): Promise<boolean>;
  getContentSnapshot(id: string): Promise<string | null>;
  getActiveDocUpdatedAt(): number | null;
  reloadDocument(id?: string): Promise<void>;
  restorePreviousVersion(id: string): Promise<void>;
  hasPreviousVersion(id: string): Promise<boolean>;
  onEditorContentChange(markdown: string): void;
}

/** A draft: unsaved text and the disk baseline it was made against. */
export interface DraftEntry {
  content: string;
  baselineHash: string | null;
}

export interface MirrorEntry extends DraftEntry {
  id: string;
}

export interface DraftMapAccess {
  get(id: string): Readonly<DraftEntry> | undefined;
  stash(id: string, content: string, baselineHash?: string | null): void;
  drop(id: string): void;
  dropIfContent(id: string, content: string): void;
  snapshot(): ReadonlyMap<string, Readonly<DraftEntry>>;
  subscribe(listener: () => void): () => void;
}

export type DiskState = "clean" | "diverged" | "unreachable";

/** The outside-change question of one window. */
export interface ExternalChangeController {
  report(docId: string, reason: "unreachable" | "diverged"): void;
  dismiss(): void;
  reload(): Promise<void>;
  keepMine(): Promise<void>;
  saveAs(): Promise<void>;
  createHere(): Promise<void>;
  subscribe(listener: () => void): () => void;
  snapshot(): { docId: string; reason: "unreachable" | "diverged" } | null;
}

/** What the outside-change answers do in the window. */
export interface ExternalChangeActions {
  reload(id: string): Promise<void>;
  /** Save-as of the current text with its images; true when a file was written. */
  saveAs(id: string): Promise<boolean>;
  editorHasUnsavedChanges(id: string): boolean;
  saveEditor(id: string): Promise<boolean>;
  currentText(id: string): string | null;
  warn(message: string): void;
}

export interface DocumentEmptyStateProps {
  onCreate(): void;
  onImport(): void;
  onLoadSample(): void;
  hasDocuments: boolean;
}

/** The tab strip: the window's tabs and what the frame does with them. */
export interface EditorTabBarProps {
  workset: Workset;
  documents: DocumentEntry[];
  shortcutsDisabled?: boolean;
  /** Whether the editor holds unsaved changes of the active document. */
  activeEditorDirty?: boolean;
  onActivate(key: string): Promise<OpenOutcome | void> | OpenOutcome | void;
  onClose(key: string): void;
  onCloseOthers(key: string): void;
  onCloseToRight(key: string): void;
  onCloseSaved(): void;
  onCloseAll(): void;
  onKeepOpen(key: string): void;
  onTogglePin(key: string): void;
  onMove(key: string, target: string, where: "before" | "after"): void;
  onRename(key: string, name: string): Promise<unknown> | void;
  onSave(key: string): void;
  onReopenClosed(): void;
  /** Reveals the tab's document or file in the side panel; without it the tab says it cannot. */
  onRevealInPanel?(key: string): void;
  /** The path relative to the workspace root that holds it; the file name otherwise. */
  relativePathOf?(path: string): string;
}

/** The documents panel of the left side panel. */
export interface DocumentListProps {
  documents: DocumentEntry[];
  activeDocId: string | null;
  revealRequest?: { id: string; nonce: number } | null;
  onCreate(): void;
  onImport(): void;
  onSelect(id: string): Promise<OpenOutcome | void> | OpenOutcome | void;
  onClose(id: string): void;
  onToggleSourceView?(id: string): void;
  onRename(id: string, name: string): Promise<unknown> | void;
  onDeleteOne(id: string): Promise<RemovalResult | null | void>;
  onDeleteMany?(ids: string[]): Promise<RemovalResult | null | void>;
  onRemoveMany(ids: string[]): Promise<RemovalResult | null | void>;
  onExportOne(id: string): Promise<unknown> | void;
  onExportHtml?(id: string): void;
  onExportMany?(ids: string[]): void;
  onExportAll?(): void;
  onRestorePreviousVersion(id: string): void;
  onCheckPreviousVersion(id: string): Promise<boolean>;
  onCopyPath?(path: string): void;
  relativePathOf?(path: string): string | null;
  onCopyReference?(paths: string[]): void;
  canOpenWithSystem?(path: string): boolean;
  onOpenWithSystem?(path: string): void;
}

export interface DocumentsPort {
  /** The window's document state; the shell reads `activeDocId` from it. */
  sessionStore: Observable<DocumentSessionState>;
  /** The window's session as a hook; the first mount starts it, later ones only read it. */
  useDocumentSession(bootOpenPaths: readonly string[]): DocumentSessionApi;
  openFileByPath(path: string, options?: OpenOptions): Promise<OpenOutcome>;
  switchDocument(id: string, options?: { revealSourceLine?: number; preview?: boolean }): Promise<OpenOutcome>;
  createDocument(options?: { name?: string; content?: string }): Promise<string>;
  createSampleDocument(): Promise<string>;
  closeDocument(id: string, disposition?: CloseDisposition, options?: { passive?: boolean }): Promise<void>;
  closeDocuments(entries: CloseEntry[]): Promise<{ failed: string[] }>;
  closeResourceTabs(keys: string[]): Promise<void>;
  leaveDocumentView(): Promise<boolean>;
  /** Activates or opens a tab in a workset (pure). */
  openTab(workset: Workset, key: string, preview?: boolean): Workset;
  /** Replaces a tab's key in place (pure). */
  replaceTabKey(workset: Workset, from: string, to: string): Workset;
  displayNameOf(document: { filePath?: string | null; tentativeName?: string | null }): string;
  saveViewOf(id: string, documents: readonly DocumentEntry[], editorDirty: boolean): SaveView;
  decideTabClose(input: { view: SaveView; saveMode: SaveMode; hasAuthoredName: boolean }): CloseDecision;
  /** Asks `confirm` first when any of the documents holds unsaved text, runs the removal, then flushes the draft mirror. */
  confirmRemoval(
    ids: string[],
    handlers: { confirm(count: number, names: string): Promise<boolean>; run(ids: string[]): Promise<RemovalResult> },
  ): Promise<RemovalResult>;
  useSaveStatus(id: string | null): SaveStatus;
  drafts: DraftMapAccess;
  useDrafts(): ReadonlyMap<string, Readonly<DraftEntry>>;
  flushMirror(): Promise<boolean>;
  readMirrorEntries(): Promise<MirrorEntry[]>;
  adoptDrafts(entries: readonly MirrorEntry[]): void;
  diskGate(id: string, path: string): Promise<DiskState>;
  /** Holds the documents' writes until the answered function is called (calling it twice does nothing). */
  suspendWrites(ids: readonly string[]): () => void;
  /** Ends the document's editor session, so that it is built anew. */
  sealSession(id: string): void;
  documentStore: {
    listDocuments(): Promise<DocumentEntry[]>;
    removeFromList(ids: readonly string[]): Promise<{ removed: string[]; failed: string[] }>;
    getDocPath(id: string): Promise<string | null>;
    getDocumentContent(id: string): Promise<string | null>;
    setDocumentContent(id: string, text: string): Promise<{ id: string; updatedAt: number } | null>;
  };
  /** Watches the active document's file while the window shows it and reports outside changes. */
  useExternalChangeWatch(
    activeId: string | null,
    activePath: string | null,
    report: (id: string, reason: "unreachable" | "diverged") => void,
  ): void;
  createExternalChangeController(actions: ExternalChangeActions): ExternalChangeController;
  retryDraftMirror(ids: { knownIds: ReadonlySet<string>; ownIds: ReadonlySet<string> }): Promise<boolean>;
  grantFileScope(path: string): Promise<void>;
  grantDirScope(path: string, recursive: boolean): Promise<boolean>;
  /** Installs the reader of images kept in the page's image store ("idb://" references), used by save-as. */
  setFosteredImageResolver(
    reader: ((id: string) => Promise<{ name: string; blob: Blob } | null | undefined>) | null,
  ): void;
  EditorTabBar: ComponentType<EditorTabBarProps> | null;
  DocumentEmptyState: ComponentType<DocumentEmptyStateProps> | null;
  DocumentList: ComponentType<DocumentListProps> | null;
}

export const EMPTY_SESSION_STATE: DocumentSessionState = Object.freeze({
  documents: [],
  activeDocId: null,
  activeDocContent: "",
  workset: { slots: [], activeKey: null, recentClosed: [] },
  contentRevisions: {},
  editorRebuildToken: 0,
  isLoaded: false,
  initError: null,
});

const missing = (operation: string) => () => Promise.reject(notInstalled("documents", operation));
const NO_DRAFTS: ReadonlyMap<string, Readonly<DraftEntry>> = new Map();

const idleSession: DocumentSessionApi = {
  ...EMPTY_SESSION_STATE,
  waitForDocumentActions: async () => undefined,
  runDocumentAction: (action) => action(),
  activationSequence: { next: () => 0, isCurrent: () => false },
  setWorkset: () => undefined,
  leaveDocumentView: async () => false,
  getActiveDocId: () => null,
  createDocument: missing("createDocument"),
  createSampleDocument: missing("createSampleDocument"),
  switchDocument: missing("switchDocument"),
  keepTabOpen: () => undefined,
  closeDocument: async () => undefined,
  closeDocuments: async (entries) => ({ failed: entries.filter((e) => e.save).map((e) => e.id) }),
  closeResourceTabs: async () => undefined,
  toggleTabPinned: async () => undefined,
  moveTab: async () => undefined,
  reopenClosedTab: async () => undefined,
  materializeDocument: async () => false,
  renameDocument: missing("renameDocument"),
  deleteDocument: async (id) => ({ ok: [], failed: [id] }),
  deleteDocuments: async (ids) => ({ ok: [], failed: ids }),
  removeDocumentsFromList: async (ids) => ({ ok: [], failed: ids }),
  importDocument: missing("importDocument"),
  openFileByPath: missing("openFileByPath"),
  exportDocument: async () => undefined,
  exportMarkdownById: async () => false,
  getContentSnapshot: async () => null,
  getActiveDocUpdatedAt: () => null,
  reloadDocument: async () => undefined,
  restorePreviousVersion: async () => undefined,
  hasPreviousVersion: async () => false,
  onEditorContentChange: () => undefined,
};

export const documentsPort = createPort<DocumentsPort>("documents", {
  sessionStore: createObservable<DocumentSessionState>(EMPTY_SESSION_STATE),
  useDocumentSession: () => idleSession,
  openFileByPath: missing("openFileByPath"),
  switchDocument: missing("switchDocument"),
  createDocument: missing("createDocument"),
  createSampleDocument: missing("createSampleDocument"),
  closeDocument: async () => undefined,
  closeDocuments: async (entries) => ({ failed: entries.filter((e) => e.save).map((e) => e.id) }),
  closeResourceTabs: async () => undefined,
  leaveDocumentView: async () => false,
  openTab: (workset) => workset,
  replaceTabKey: (workset) => workset,
  displayNameOf: (doc) => doc.tentativeName?.trim() || "",
  saveViewOf: () => ({ phase: "saved", hasVolatileContent: false }),
  // Without the library nothing is known about the document: ask.
  decideTabClose: () => "ask",
  confirmRemoval: async (ids) => ({ ok: [], failed: ids }),
  useSaveStatus: () => "idle",
  drafts: {
    get: () => undefined,
    stash: () => undefined,
    drop: () => undefined,
    dropIfContent: () => undefined,
    snapshot: () => NO_DRAFTS,
    subscribe: () => () => undefined,
  },
  useDrafts: () => NO_DRAFTS,
  flushMirror: async () => false,
  readMirrorEntries: missing("readMirrorEntries"),
  adoptDrafts: () => undefined,
  diskGate: missing("diskGate"),
  suspendWrites: () => () => undefined,
  sealSession: () => undefined,
  documentStore: {
    listDocuments: missing("listDocuments"),
    removeFromList: missing("removeFromList"),
    getDocPath: missing("getDocPath"),
    getDocumentContent: missing("getDocumentContent"),
    setDocumentContent: missing("setDocumentContent"),
  },
  useExternalChangeWatch: () => undefined,
  createExternalChangeController: () => ({
    report: () => undefined,
    dismiss: () => undefined,
    reload: async () => undefined,
    keepMine: async () => undefined,
    saveAs: async () => undefined,
    createHere: async () => undefined,
    subscribe: () => () => undefined,
    snapshot: () => null,
  }),
  retryDraftMirror: async () => false,
  grantFileScope: async () => undefined,
  grantDirScope: async () => false,
  setFosteredImageResolver: () => undefined,
  EditorTabBar: null,
  DocumentEmptyState: null,
  DocumentList: null,
});

const SLOT_KEY = "rvmd-window-slot";
let windowSlot: string | null = null;

function randomBase36(length: number): string {
  let out = "";
  while (out.length < length) out += Math.floor(Math.random() * 36).toString(36);
  return out;
}

/** Fixes the window's slot id once: the window label in the program, a per-tab id in a browser. */
export async function initWindowSlot(): Promise<void> {
  if (windowSlot !== null) return;
  if (isNativeShell()) {
    const label = currentWindowLabel();
    if (label === null) throw new Error("[windowSlot] 取不到窗口标签");
    windowSlot = label;
    return;
  }
  let slot: string | null = null;
  try {
    slot = sessionStorage.getItem(SLOT_KEY);
  } catch {
    slot = null;
  }
  if (!slot) {
    slot = `tab-${Date.now().toString(36)}-${randomBase36(8)}`;
    try {
      sessionStorage.setItem(SLOT_KEY, slot);
    } catch {
      /* the id still holds for this page */
    }
  }
  windowSlot = slot;
}

export function getWindowSlot(): string {
  if (windowSlot === null) throw new Error("[windowSlot] 尚未初始化：initWindowSlot 必须在任何读取之前完成");
  return windowSlot;
}
