// The library's index in page storage, shared by every window. Reads are
// fresh from storage; every change runs inside one named browser lock, so
// two windows never write over each other's change.
import type { DocumentEntry } from "../ports/documents";
import type { PageStorage } from "../preferences/pageStorage";
import { scopedLog } from "../base/logger";
const log = scopedLog("DocumentStore");

/** One document of the library: its id, names, times, write counter and file (none until it is saved). */
export type DocumentIndexEntry = DocumentEntry;

export interface DocumentIndex {
  documents: DocumentIndexEntry[];
  lastOpenedId: string | null;
}

export const INDEX_KEY = "rvmd-doc-index";
export const INDEX_LOCK_NAME = "ravlomd-document-index";
const CORRUPT_PREFIX = `${INDEX_KEY}-corrupt-`;
const CORRUPT_COPIES_KEPT = 3;

/** The browser's lock facility, reduced to what the index needs. */
export interface IndexLocks {
  request<T>(name: string, fn: () => Promise<T>): Promise<T>;
}

export function browserIndexLocks(): IndexLocks | null {
  const locks = typeof navigator === "undefined" ? undefined : (navigator as Navigator & { locks?: LockManager }).locks;
  if (!locks || typeof locks.request !== "function") return null;
  return { request: (name, fn) => locks.request(name, { mode: "exclusive" }, fn) as Promise<never> };
}

export interface DocumentIndexDeps {
  storage: PageStorage;
  locks: IndexLocks | null;
  now(): number;
  /** The documents a rebuild recovers; the file repository has none. */
  rebuildEntries?(): Promise<DocumentIndexEntry[]>;
}

const emptyIndex = (): DocumentIndex => ({ documents: [], lastOpenedId: null });

const isIndex = (v: unknown): v is DocumentIndex =>
  typeof v === "object" && v !== null && Array.isArray((v as { documents?: unknown }).documents);

export function createDocumentIndex(deps: DocumentIndexDeps) {
  let chain: Promise<unknown> = Promise.resolve();
  let cachedRaw: string | null = null;
  let cachedIndex: DocumentIndex | null = null;
  let rebuiltThisPage = false;

  function runUnderIndexLock<T>(fn: () => Promise<T>): Promise<T> {
    const run = chain.then(() => {
      if (!deps.locks) throw new Error("当前环境不支持跨标签页索引锁，已停止文档写入");
      return deps.locks.request(INDEX_LOCK_NAME, fn);
    });
    // Whatever this call ends with, the next one still runs.
    chain = run.catch(() => undefined);
    return run;
  }

  async function keepCorruptCopy(raw: string): Promise<void> {
    const keys = (await deps.storage.keys(CORRUPT_PREFIX)).sort();
    const newest = keys.length > 0 ? await deps.storage.getItem(keys[keys.length - 1] as string) : null;
    // The same damaged text read again (another window, the next start) is
    // kept once, so it does not push older, different copies out.
    if (newest !== raw) {
      try {
        await deps.storage.setItem(`${CORRUPT_PREFIX}${deps.now()}`, raw);
      } catch (e) {
        log.warn("损坏索引副本保存失败:", e);
      }
    }
    const all = (await deps.storage.keys(CORRUPT_PREFIX)).sort();
    for (const key of all.slice(0, Math.max(0, all.length - CORRUPT_COPIES_KEPT))) await deps.storage.removeItem(key);
  }

  async function rebuild(): Promise<DocumentIndex> {
    const documents = deps.rebuildEntries ? await deps.rebuildEntries() : [];
    return { documents, lastOpenedId: null };
  }

  /** The index as stored now; `persistRebuilt` writes a rebuilt, non-empty index back. */
  async function readIndex(persistRebuilt = false): Promise<DocumentIndex> {
    if (typeof deps.storage.getItemFresh !== "function") throw new Error("文档索引存储不支持权威读取");
    const read = await deps.storage.getItemFresh(INDEX_KEY);
    if (!read.ok) throw new Error("文档索引读取失败，已停止写入");
    const raw = read.value;
    if (raw !== null && raw === cachedRaw && cachedIndex) return cachedIndex;
    if (raw === null) {
      const index = await rebuild();
      if (persistRebuilt && index.documents.length > 0) await writeIndex(index);
      return index;
    }
    let parsed: unknown;
    try {
      parsed = JSON.parse(raw);
    } catch {
      parsed = undefined;
    }
    if (!isIndex(parsed)) {
      rebuiltThisPage = true;
      await keepCorruptCopy(raw);
      const index = await rebuild();
      if (persistRebuilt && index.documents.length > 0) await writeIndex(index);
      // Remembered against the damaged text, so it is not copied again.
      cachedRaw = raw;
      cachedIndex = index;
      return index;
    }
    const index: DocumentIndex = {
      documents: parsed.documents,
      lastOpenedId: typeof parsed.lastOpenedId === "string" ? parsed.lastOpenedId : null,
    };
    cachedRaw = raw;
    cachedIndex = index;
    return index;
  }

  async function writeIndex(index: DocumentIndex): Promise<void> {
    const raw = JSON.stringify(index);
    await deps.storage.setItem(INDEX_KEY, raw);
    cachedRaw = raw;
    cachedIndex = index;
  }

  /** Applies fn to a copy of the index; writes it back when fn answers true. Call under the lock. */
  async function mutateIndex(fn: (index: DocumentIndex) => boolean | Promise<boolean>): Promise<boolean> {
    const current = await readIndex(true);
    const copy = structuredClone(current);
    const changed = await fn(copy);
    if (changed === true) await writeIndex(copy);
    return changed;
  }

  return {
    runUnderIndexLock,
    readIndex: () => readIndex(false),
    mutateIndex,
    /** Whether this page found the index damaged and started from a rebuilt one. */
    wasRebuilt: () => rebuiltThisPage,
    empty: emptyIndex,
  };
}

export type DocumentIndexAccess = ReturnType<typeof createDocumentIndex>;
