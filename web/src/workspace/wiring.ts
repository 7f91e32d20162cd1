// This window's workspace, wired to the native commands and events, the
// document library, the preferences, the notices and the file dialogs. Built
// once, on first use; the views reach the workspace only through what this
// module exports, never through the native commands themselves.
import { desktopFilePort } from "../bridge/filePort";
import { fsGrant } from "../bridge/grantPort";
import { invoke, listen } from "../bridge/host";
import { createObservable } from "../base/observable";
import { diskBaselines, documentStore, fileRepository } from "../documents/wiring";
import { draftMap } from "../documents/draftMap";
import { translate } from "../i18n";
import { createCollection } from "../extensions/collection";
import { documentsPort } from "../ports/documents";
import { editorPort } from "../ports/editor";
import { mediaPort } from "../ports/media";
import { preferencesPort } from "../ports/preferences";
import type { OpenFileContext, WorkspaceSearchRequest } from "../ports/workspace";
import { showNotice } from "../ui/actions";
import { onStateChanged } from "../state/stateSync";
import { createWorkspaceCommands } from "./commands";
import { createEntryOperations } from "./entries";
import { formatWorkspaceError } from "./errors";
import { createWorkspaceLifecycle, WORKSPACE_FILE_FILTER } from "./lifecycle";
import { ACTIVE_COLLECTION, createRecentWorkspaces, RECENTS_COLLECTION, type RecordCollection } from "./recents";
import { createWorkspaceStore } from "./store";
import type { SearchOpts, SearchResult, SortKey, WorkspaceLease } from "./types";
import {
  createWorkspaceFileIO,
  listOpenFiles,
  replaceAll,
  type DocumentAccess,
  type ReplaceRequest,
  type ReplaceSummary,
} from "./writeBack";
import { createSerialQueue } from "./serialQueue";

const MISSING = "\u0000missing";

/** The text of a message key, or null when no language has it. */
export function lookupText(key: string): string | null {
  const text = translate(key, { defaultValue: MISSING });
  return text === MISSING || text === key || text === key.replace(/^[^:]*:/, "") ? null : text;
}

export const text = (key: string, vars?: Record<string, unknown>) => translate(key, vars);

export const workspaceErrorText = (error: unknown) => formatWorkspaceError(error, lookupText);

/** A global data collection of the extension-data store. */
function dataCollection(name: string): RecordCollection {
  const collection = createCollection<Record<string, unknown> & { id: string }>({ name, format: "json" });
  return {
    list: () => collection.list(),
    put: (id, item) => collection.put({ ...item, id }),
    remove: (id) => collection.remove(id),
  };
}

const treeSort = (): SortKey =>
  preferencesPort().getPreference("workspaceTreeSort") === "modified" ? "modified" : "name";
const activeDocId = () => documentsPort().sessionStore.get().activeDocId;

export const commands = createWorkspaceCommands((cmd, args) => invoke(cmd, args ?? {}));

// The first hits of a search, sent ahead of its answer under the id it was
// given; one subscription serves every search of this window.
const FIRST_HITS_EVENT = "workspace-search-first-hits";
const firstHitsHandlers = new Map<string, (result: SearchResult) => void>();
let firstHitsSeq = 0;
let firstHitsListening: Promise<unknown> | null = null;
const listenForFirstHits = () =>
  (firstHitsListening ??= listen(FIRST_HITS_EVENT, (e) => {
    const payload = e.payload as { id?: unknown; result?: SearchResult } | null;
    if (payload && typeof payload.id === "string" && payload.result)
      firstHitsHandlers.get(payload.id)?.(payload.result);
  }).catch(() => undefined));

/**
 * Searches the workspace; `onFirstHits` gets the hits as far as the first
 * file that has any, before the whole answer, unless the answer comes first.
 */
export async function searchWorkspace(
  query: string,
  roots: string[],
  sort: SortKey,
  opts: SearchOpts,
  lease: WorkspaceLease,
  onFirstHits: (result: SearchResult) => void,
): Promise<SearchResult> {
  await listenForFirstHits();
  const id = `search-${++firstHitsSeq}`;
  firstHitsHandlers.set(id, onFirstHits);
  try {
    return await commands.search(query, roots, sort, opts, lease, id);
  } finally {
    firstHitsHandlers.delete(id);
  }
}

export const store = createWorkspaceStore({
  commands,
  listen: (event, handler) => listen(event, (e) => handler(e.payload)),
  treeSort,
  lookupText,
  text: (key) => text(key),
});

export const recents = createRecentWorkspaces({
  recents: dataCollection(RECENTS_COLLECTION),
  active: dataCollection(ACTIVE_COLLECTION),
  now: Date.now,
});

async function pickFolder(): Promise<string | null> {
  const picked = await desktopFilePort().open({ directory: true, recursive: true });
  return typeof picked === "string" ? picked : null;
}

export const lifecycle = createWorkspaceLifecycle({
  store,
  commands,
  recents,
  pickFolder,
  pickWorkspaceFile: async () => {
    const picked = await desktopFilePort().open({ filters: [WORKSPACE_FILE_FILTER] });
    return typeof picked === "string" ? picked : null;
  },
  pickSavePath: (defaultName) => desktopFilePort().save({ defaultPath: defaultName, filters: [WORKSPACE_FILE_FILTER] }),
  confirm: async (message) => window.confirm(message),
  grantDirScope: (path) => fsGrant.grantDirScope(path, true),
  treeSort,
  setTreeSort: (sort) => preferencesPort().setPreference("workspaceTreeSort", sort),
  text: (key) => text(key),
});

onStateChanged("workspace-config", () => lifecycle.followWorkspaceChange().then(() => undefined));

const documentActions = createSerialQueue();

/** The window's documents as the write-back port reads and writes them. */
const documentAccess: DocumentAccess = {
  runDocumentAction: documentActions,
  withPersistenceSlot: (id, action) => editorPort().editorManager.runPersistence(id, action),
  findDocIdByPath: (path) => documentStore.findDocIdByPath(path),
  isActiveDocument: (id) => activeDocId() === id,
  hasDraft: (id) => draftMap.getDraft(id) !== undefined,
  readFile: (path) => fileRepository.readTextOrNull(path),
  rewriteManagedDocumentIfCurrent: (id, path, expected, next) =>
    documentStore.rewriteManagedDocumentIfCurrent(id, path, expected, next),
  rewriteUnmanagedWorkspaceFileIfCurrent: (path, expected, next) =>
    documentStore.rewriteUnmanagedWorkspaceFileIfCurrent(path, expected, next),
  rewriteUnmanagedWorkspaceFilesIfCurrent: (items, beforeEach, settled) =>
    documentStore.rewriteUnmanagedWorkspaceFilesIfCurrent(items, beforeEach, settled),
};

export const workspaceFileIO = createWorkspaceFileIO(documentAccess);

/** The window's tabs and documents as its session publishes them. */
const sessionState = () => documentsPort().sessionStore.get();

export const defaultOpenFileContext: OpenFileContext = {
  runDocumentAction: documentActions,
  tabIds: () =>
    sessionState()
      .workset.slots.map((slot) => slot.key)
      .filter((key) => !key.startsWith("resource:")),
  documentsWithFiles: async () =>
    sessionState().documents.flatMap((d) => (d.filePath ? [{ id: d.id, filePath: d.filePath }] : [])),
  openDocument: async (id) => {
    const entry = sessionState().documents.find((d) => d.id === id);
    return entry?.filePath ? { filePath: entry.filePath, name: documentStore.displayName(entry) } : null;
  },
  contentSnapshot: async (id) =>
    editorPort().editorManager.getCurrentMarkdown(id) ??
    draftMap.getDraftContent(id) ??
    (await documentStore.getDocumentContent(id)),
  isActiveDocument: (id) => activeDocId() === id,
  waitForPendingSave: (id) => editorPort().editorManager.waitForPersistence(id),
  replaceEditorContent: async (id, next) => {
    const editor = editorPort().editorManager;
    if (editor.getRenderedDocId() !== id || !editor.getInstance()) return false;
    await editor.setMarkdown(next);
    return true;
  },
  dropEditorSession: () => undefined,
  storeDraft: (id, next) => draftMap.stashDraft(id, next, diskBaselines.getBaselineHash(id)),
};

/** The search panel's list of open texts and replace-all over a window's documents. */
export function createOpenFileSearchReplace(context: OpenFileContext) {
  return {
    listOpenFiles: () => listOpenFiles(context),
    replaceAll: (request: {
      targets: ReadonlyArray<{ path: string; name?: string }>;
      query: string;
      replacement: string;
      options: SearchOpts;
      preserveCase: boolean;
      lease: ReplaceRequest["lease"];
      openFiles: boolean;
      onProgress?: ReplaceRequest["onProgress"];
    }): Promise<ReplaceSummary> =>
      replaceAll(
        {
          docs: context,
          io: workspaceFileIO,
          replaceTextBatch: commands.replaceTextBatch,
          // Each file is allowed first, as a read of the page's own would allow it.
          replaceFiles: async (query, replacement, paths, opts, preserveCase) => {
            await Promise.all(paths.map((path) => fsGrant.grantFileScope(path)));
            return commands.replaceFiles(query, replacement, paths, opts, preserveCase);
          },
          captureCurrent: () => {
            try {
              const snapshot = store.captureWorkspaceAction();
              return () => store.isActionCurrent(snapshot);
            } catch {
              return null;
            }
          },
          notifySuccess: (summary) =>
            showNotice({
              level: "success",
              title: text("shell:workspace.searchReplaceSummary", {
                files: summary.files,
                count: summary.occurrences,
                skipped: summary.skipped,
                conflicts: summary.conflicts,
              }),
            }),
          notifyFailure: (error) => showNotice({ level: "error", title: workspaceErrorText(error) }),
        },
        { ...request, opts: request.options },
      ),
  };
}

export const defaultSearchReplace = createOpenFileSearchReplace(defaultOpenFileContext);

export const entries = createEntryOperations({
  store,
  commands,
  relocate: (from, to, move, undo) => documentStore.relocateDiskPath(from, to, move, undo),
  files: {
    exists: async (path) => {
      await fsGrant.grantFileScope(path);
      return desktopFilePort().exists(path);
    },
    rename: async (from, to) => {
      await fsGrant.grantFileScope(from);
      await fsGrant.grantFileScope(to);
      await desktopFilePort().rename(from, to);
    },
  },
  pickFiles: (defaultFolder) => desktopFilePort().open({ multiple: true, defaultPath: defaultFolder }),
  writeClipboard: (value) => navigator.clipboard.writeText(value),
  revealInFolder: (path) => mediaPort().shellRevealInFolder(path),
  openWithSystem: (path) => mediaPort().shellOpenWithSystem(path),
  warn: (title, key) => showNotice({ level: "warning", title }, key),
  text: (key, vars) => text(key, vars),
});

/** A folder the search panel is asked to search, with the lease generation of the asking. */
export const searchRequest = createObservable<WorkspaceSearchRequest | null>(null);
