// What the shell uses of the Markdown editor.
import type { ComponentType } from "react";
import type { EditorView } from "prosemirror-view";
import { createObservable } from "../base/observable";
import { markMilestone } from "../base/milestones";
import { createPort, notInstalled } from "./port";

export interface EditorCommands {
  undo(): boolean;
  redo(): boolean;
  [command: string]: unknown;
}

export interface EditorManagerState {
  view: EditorView | null;
  commands: EditorCommands | null;
  selectionState: Record<string, unknown> | null;
}

/** The mounted editor instance. */
export interface EditorInstance {
  view: EditorView;
  setMarkdown(text: string): Promise<void>;
  getMarkdown(): string;
}

export interface EditorManager {
  getState(): EditorManagerState;
  subscribe(listener: () => void): () => void;
  requestSave(docId?: string): Promise<boolean>;
  isEditorDirty(): boolean;
  /** The mounted editor, or null. */
  getInstance(): EditorInstance | null;
  /** Parses the Markdown as a loaded document and replaces the mounted editor's whole content with it. */
  setMarkdown(text: string): Promise<void>;
  getRenderedDocId(): string | null;
  waitForPersistence(docId: string): Promise<void>;
  /** The shown document's current Markdown, or null. */
  getCurrentMarkdown(docId: string): string | null;
  /** Jobs of one document run one after another. */
  runPersistence<T>(docId: string, job: () => Promise<T>): Promise<T>;
  /** False after 5,000 ms. */
  waitForDocumentReady(docId: string): Promise<boolean>;
}

export interface MarkdownEditorProps {
  docId: string;
  initialContent: string;
  contentRevisions?: Readonly<Record<string, number>>;
  editorRebuildToken?: number | string;
  onContentChange?(markdown: string): void;
}

export interface ToolbarProps {
  visible: boolean;
  documentTitle?: string;
  documentId?: string | null;
  documentCreatedAt?: number;
  getDocumentUpdatedAt?: () => number | undefined;
  onCloseDocument?: () => void;
}

export interface MarkdownSourceViewProps {
  docId: string;
  onClose(): void;
}

export type FileKind = "document" | "image" | "video" | "audio";

const FILE_KINDS: Record<FileKind, readonly string[]> = {
  document: ["md", "markdown"],
  image: ["png", "jpg", "jpeg", "gif", "webp", "svg", "bmp", "ico", "avif"],
  video: ["mp4", "webm", "mov", "m4v", "ogv", "mkv"],
  audio: ["mp3", "wav", "ogg", "oga", "m4a", "flac", "aac", "opus"],
};

/** The kind of a file by the lower-cased extension after the last dot of its base name. */
function fileKindByExtension(path: string): FileKind | null {
  const name = path.split(/[\\/]/).pop() ?? "";
  const dot = name.lastIndexOf(".");
  if (dot < 0) return null;
  const ext = name.slice(dot + 1).toLowerCase();
  for (const kind of Object.keys(FILE_KINDS) as FileKind[]) if (FILE_KINDS[kind].includes(ext)) return kind;
  return null;
}

const emptyEditorState = createObservable<EditorManagerState>({ view: null, commands: null, selectionState: null });

export interface EditorPort {
  /** Stores the factory of the parse worker; the parser creates the worker at its first use. */
  configureParserWorker(factory: () => Worker): void;
  markMilestone(name: string, time?: number): void;
  editorManager: EditorManager;
  /** The document area's editor; null until the editor module is installed. */
  MarkdownEditor: ComponentType<MarkdownEditorProps> | null;
  /** The toolbar over the document; while mounted it keeps `--app-toolbar-offset` at its height + 16 px. */
  Toolbar: ComponentType<ToolbarProps> | null;
  /** The shown document's Markdown, read-only, with line numbers. */
  loadMarkdownSourceView(): Promise<{ MarkdownSourceView: ComponentType<MarkdownSourceViewProps> }>;
  /** Opens the find bar of the shown editor; without a query a non-blank selection becomes it. */
  openFindReplace(query?: string): void;
  /** Shows or hides the find bar's replace row. */
  setFindReplaceMode(on: boolean): void;
  /** Inserts a table at the selection; false without a view or when it could not be inserted. */
  insertTable(view: EditorView | null, rows?: number, columns?: number): boolean;
  /** Removes the footnotes after links when any link carries one, else adds one after every link. */
  toggleLinkFootnotes(view: EditorView | null): void;
  /** Inserts a footnote reference with a new number at the selection and opens its bubble. */
  insertFootnoteReference(view: EditorView | null): void;
  loadOutlinePanel(): Promise<{ OutlinePanel: ComponentType<{ active: boolean }> }>;
  loadMarkdownCheatsheet(): Promise<{ default: ComponentType }>;
  loadCheatsheetShortcuts(): Promise<{ default: ComponentType }>;
  /** Merged into the handlers links of the editor are followed with. */
  setReferenceHandlers(handlers: Partial<ReferenceHandlers>): void;
  /** The file relative links resolve against (its folder), in desktop real-file mode. */
  setReferenceBasePath(path: string | null): void;
  /** Installs the anchor jump and the link handling of the page. */
  installReferenceHandlers(): void;
  /** The folder of the active document's file, or null. */
  activeDocumentDir(): string | null;
  /** "document", "image", "video", "audio" or null, by extension. */
  fileKindOf(path: string): FileKind | null;
  /** The Markdown link (image for images) to a file, relative to `baseDir`. */
  markdownReference(path: string, baseDir?: string | null): string;
  /** False for an empty selection; otherwise starts the copy and answers true. */
  copyMarkdownOfSelection(view: EditorView): boolean;
  copyPlainTextOfSelection(view: EditorView): boolean;
  /** Copies as the window's one action with a notice; answers whether it was copied. */
  copyToClipboardAction(options: {
    label: string;
    doneTitle: string;
    doneDescription?: string;
    payload: () => Promise<ClipboardPayload> | ClipboardPayload;
  }): Promise<boolean>;
  pasteClipboardText(view: EditorView, text: string): void;
  pasteMarkdown(view: EditorView, text: string): Promise<void>;
  /** The file-system paths of files dropped on the page; null when none can be had. */
  probeDropPaths(files: ArrayLike<File>): Promise<string[] | null>;
  /** Remembers the selection's start as the insertion point and opens the insert-image dialog. */
  openImageInsertDialog(view: EditorView): boolean;
}

export interface ReferenceHandlers {
  openDocumentFile(path: string): Promise<boolean> | boolean;
  jumpToAnchor(anchor: string): boolean;
}

export interface ClipboardPayload {
  text: string;
  html?: string;
}

let pendingWorkerFactory: (() => Worker) | null = null;

/** The factory handed over before the editor module installed its own configuration. */
export function takePendingParserWorkerFactory(): (() => Worker) | null {
  const factory = pendingWorkerFactory;
  pendingWorkerFactory = null;
  return factory;
}

export const editorPort = createPort<EditorPort>("editor", {
  configureParserWorker: (factory) => {
    pendingWorkerFactory = factory;
  },
  markMilestone,
  editorManager: {
    getState: () => ({ ...emptyEditorState.get() }),
    subscribe: emptyEditorState.subscribe,
    requestSave: async () => false,
    isEditorDirty: () => false,
    getInstance: () => null,
    setMarkdown: async () => undefined,
    getRenderedDocId: () => null,
    waitForPersistence: async () => undefined,
    getCurrentMarkdown: () => null,
    runPersistence: (_docId, job) => job(),
    waitForDocumentReady: async () => false,
  },
  MarkdownEditor: null,
  Toolbar: null,
  loadMarkdownSourceView: () => Promise.reject(notInstalled("editor", "MarkdownSourceView")),
  openFindReplace: () => undefined,
  setFindReplaceMode: () => undefined,
  insertTable: () => false,
  toggleLinkFootnotes: () => undefined,
  insertFootnoteReference: () => undefined,
  loadOutlinePanel: () => Promise.reject(notInstalled("editor", "OutlinePanel")),
  loadMarkdownCheatsheet: () => Promise.reject(notInstalled("editor", "MarkdownCheatsheet")),
  loadCheatsheetShortcuts: () => Promise.reject(notInstalled("editor", "CheatsheetShortcuts")),
  setReferenceHandlers: () => undefined,
  setReferenceBasePath: () => undefined,
  installReferenceHandlers: () => undefined,
  activeDocumentDir: () => null,
  fileKindOf: fileKindByExtension,
  markdownReference: () => {
    throw notInstalled("editor", "markdownReference");
  },
  copyMarkdownOfSelection: () => false,
  copyPlainTextOfSelection: () => false,
  copyToClipboardAction: () => Promise.reject(notInstalled("editor", "copyToClipboardAction")),
  pasteClipboardText: () => undefined,
  pasteMarkdown: async () => undefined,
  probeDropPaths: async () => null,
  openImageInsertDialog: () => false,
});
