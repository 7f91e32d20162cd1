// This window's document library, wired to the page's storage, the native
// file access, the preference record and the draft mirror. The other
// modules of the page reach documents through the values exported here.
import { desktopFilePort } from "../bridge/filePort";
import { fsGrant } from "../bridge/grantPort";
import { currentWindowLabel, invoke } from "../bridge/host";
import { getPreference } from "../preferences/preferences";
import { documentsPort } from "../ports/documents";
import { workspacePort } from "../ports/workspace";
import { folderOf, joinPath, pathRoot } from "../ui/paths";
import { pageStorage } from "../preferences/pageStorage";
import { DiskBaselines } from "./diskState";
import { browserIndexLocks, createDocumentIndex } from "./documentIndex";
import { createDocumentStore } from "./documentStore";
import { draftMap } from "./draftMap";
import { createDraftMirror, type MirrorEntry } from "./draftMirror";
import { createFilePickers } from "./filePickers";
import { createFileRepository } from "./fileRepository";
import { nativeDocumentFiles, rewriteTextFiles } from "./files";
import { sessionRegistry } from "./sessionRegistry";
import { documentText } from "./texts";
import { scopedLog } from "../base/logger";
import { hasEarlyRead, takeEarlyRead } from "./earlyRead";
const log = scopedLog("draftMirror");

export const diskBaselines = new DiskBaselines();

export const fileRepository = createFileRepository({
  files: nativeDocumentFiles,
  baselines: diskBaselines,
  keepBackups: () => getPreference("keepDesktopBackups") === true,
});

const documentIndex = createDocumentIndex({
  storage: pageStorage,
  locks: browserIndexLocks(),
  now: Date.now,
});

export const documentStore = createDocumentStore({
  index: documentIndex,
  repository: fileRepository,
  baselines: diskBaselines,
  dropDraft: draftMap.dropDraft,
  newId: () => crypto.randomUUID(),
  now: Date.now,
  emit: (name, detail) => {
    if (typeof window !== "undefined") window.dispatchEvent(new CustomEvent(name, { detail }));
  },
  untitledName: () => documentText("documents:untitled"),
  // A kept previous version is made file by file, by the repository.
  batchRewrite: () => (getPreference("keepDesktopBackups") === true ? null : rewriteTextFiles),
});

/** The first heading of a Markdown text, if any. */
export function titleOfMarkdown(text: string): string | null {
  const m = /^#{1,6}[ \t]+(.+?)[ \t#]*$/m.exec(text);
  return m?.[1]?.trim() || null;
}

// Drafts the library no longer lists after it lost its index come back as
// unsaved documents under their old ids, named by their first heading.
async function recoverOrphans(entries: MirrorEntry[]): Promise<string[]> {
  const taken: string[] = [];
  for (const entry of entries) {
    try {
      await documentStore.createDocument(titleOfMarkdown(entry.content) ?? documentText("documents:recovered"), {
        id: entry.id,
      });
      taken.push(entry.id);
    } catch (e) {
      log.warn("恢复孤立草稿失败（保留在镜像中）:", entry.id, e);
    }
  }
  return taken;
}

export const draftMirror = createDraftMirror({
  drafts: draftMap,
  baselines: diskBaselines,
  invoke: (cmd, args) => invoke(cmd, args ?? {}),
  windowLabel: currentWindowLabel,
  indexWasRebuilt: () => documentStore.indexWasRebuilt(),
  recoverOrphans,
});

export const startDraftMirror = draftMirror.startDraftMirror;
export const flushMirror = draftMirror.flushMirror;
export const resetDraftMirrorAtStart = draftMirror.resetDraftMirrorAtStart;
export const retryDraftMirror = draftMirror.retryDraftMirror;
export const restoreDraftFromMirror = draftMirror.restoreDraftFromMirror;
export const handOffDraft = draftMirror.handOffDraft;
export const adoptDrafts = draftMirror.adoptDrafts;
export const readMirrorEntries = draftMirror.readMirrorEntries;

export const diskGate = fileRepository.diskGate;
export const acceptDiskAsKnown = fileRepository.acceptDiskAsKnown;
export const checkPresence = fileRepository.checkPresence;

export const suspendWrites = sessionRegistry.suspendPersistence;
export const sealSession = sessionRegistry.sealDocument;

/**
 * Where a save or export dialog offers `name`: in the shown document's
 * folder, else in the open workspace's first folder. A bare name (neither
 * is there) leaves the folder to the dialog, which then starts at home.
 */
export async function dialogStartPath(name: string | undefined): Promise<string | undefined> {
  if (name === undefined || pathRoot(name) !== "") return name;
  const active = documentsPort().sessionStore.get().activeDocId;
  const file = active === null ? null : await documentStore.getDocPath(active).catch(() => null);
  const folder = file ? folderOf(file) : (workspacePort().WorkspaceStore.get().roots[0]?.path ?? null);
  return folder ? joinPath(folder, name) : name;
}

/** This window's file dialogs and file helpers, over the native file access. */
export const filePickers = createFilePickers({
  open: (options) => desktopFilePort().open(options),
  save: async (options) =>
    desktopFilePort().save({ ...options, defaultPath: await dialogStartPath(options.defaultPath) }),
  grantFile: (path) => fsGrant.grantFileScope(path),
  grantDir: (path, recursive) => fsGrant.grantDirScope(path, recursive),
  readText: (path) => takeEarlyRead(path) ?? desktopFilePort().readText(path),
  // A text read before the page loaded may be older than anything seen now.
  metaBeforeRead: async (path) => (hasEarlyRead(path) ? null : nativeDocumentFiles.stat(path)),
  readBytes: (path) => desktopFilePort().readBytes(path),
  writeText: (path, text) => fileRepository.atomicWrite(path, text),
  writeBytes: (path, bytes) => desktopFilePort().writeBytes(path, bytes),
  writeBytesNew: (path, bytes) => desktopFilePort().writeNewBytes(path, bytes),
  copy: (from, to) => desktopFilePort().copy(from, to),
  exists: (path) => desktopFilePort().exists(path),
  isDirectory: (path) => desktopFilePort().statIsDirectory(path),
  readDir: (path) => desktopFilePort().readDir(path),
  mkdir: (path) => desktopFilePort().mkdir(path),
  remove: (path) => desktopFilePort().remove(path),
  rename: (from, to) => desktopFilePort().rename(from, to),
});
