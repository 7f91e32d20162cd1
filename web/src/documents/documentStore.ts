// The one programming interface over the document library: the index of
// documents in page storage and their Markdown files. Every change of the
// index runs under the cross-window index lock.
import type { DiskBaselines } from "./diskState";
import type { DocumentIndex, DocumentIndexAccess, DocumentIndexEntry } from "./documentIndex";
import { DiskChangedError, type DiskSight, type FileRepository } from "./fileRepository";
import type { FileMeta } from "./files";
import { fnv1aHex } from "./hash";
import { mapBounded } from "../base/bounded";
import { baseNameWithoutExtension, isSameOrInside, pathKey, trimTrailingSeparators } from "../ui/paths";
import { scopedLog } from "../base/logger";
const log = scopedLog("DocumentStore");

export type RewriteOutcome =
  | { kind: "changed"; applied: true; indexed: boolean | null }
  | { kind: "unchanged"; reason: "path-moved" | "missing" }
  | { kind: "conflict"; reason: "external-modified"; applied: false }
  | { kind: "conflict"; reason: "post-write-diverged"; applied: true }
  | { kind: "skipped"; reason: "became-managed" }
  | { kind: "failed"; reason: "io" | "outcome-unknown" };

export type RenameResult =
  | { ok: true }
  | {
      ok: false;
      reason: "no-doc" | "not-materialized" | "same-name" | "occupied-in-list" | "move-failed" | "index-failed";
    };

export interface RelocateResult {
  ok: boolean;
  moved: Array<{ id: string; from: string; to: string }>;
  reason?: "occupied-in-list" | "move-failed" | "index-rolled-back" | "index-failed";
}

export interface CreateOptions {
  filePath?: string;
  createdAt?: number;
  updatedAt?: number;
  /** Keeps an id that already names the document elsewhere (a recovered draft). */
  id?: string;
}

export interface DocumentStoreDeps {
  index: DocumentIndexAccess;
  repository: FileRepository;
  baselines: DiskBaselines;
  dropDraft(id: string): void;
  newId(): string;
  now(): number;
  emit(name: string, detail: unknown): void;
  untitledName(): string;
  /**
   * The compare-and-write of several files in one native call, answering
   * their outcomes in item order; null while it cannot stand for the write
   * of each file through the repository (a previous version is to be kept).
   */
  batchRewrite?(): ((items: readonly RewriteItem[]) => Promise<RewriteOutcome[]>) | null;
}

type MoveFn = (from: string, to: string) => Promise<boolean>;

export interface RewriteItem {
  path: string;
  expected: string;
  next: string;
}

/**
 * Files of one batch rewrite written at the same time: each write waits on
 * its flush to disk, and several flushes under way overlap. With the native
 * batch write, the number of its calls under way at once.
 */
export const REWRITE_CONCURRENCY = 6;

/**
 * Files sent in one native batch write: few enough that the progress moves
 * in small steps, enough that the round trips do not outweigh the writes.
 */
export const REWRITE_CALL_FILES = 8;

/** The documents whose last read text is remembered with their file's metadata. */
export const LAST_READ_KEPT = 8;

const byUpdatedDesc = (a: DocumentIndexEntry, b: DocumentIndexEntry) => b.updatedAt - a.updatedAt;
const sameTrimmed = (a: string, b: string) => a.replace(/\s+$/, "") === b.replace(/\s+$/, "");

/** The name a document shows: its file name, else its tentative name, else "untitled". */
export function entryDisplayName(
  entry: Pick<DocumentIndexEntry, "filePath" | "tentativeName">,
  untitled: string,
): string {
  const fromPath = entry.filePath ? baseNameWithoutExtension(entry.filePath) : "";
  if (fromPath) return fromPath;
  const tentative = entry.tentativeName?.trim() ?? "";
  return tentative || untitled;
}

export function createDocumentStore(deps: DocumentStoreDeps) {
  const { index, repository, baselines } = deps;
  const locked = index.runUnderIndexLock;

  const find = (idx: DocumentIndex, id: string) => idx.documents.find((d) => d.id === id);
  const findByKey = (idx: DocumentIndex, key: string) =>
    idx.documents.find((d) => d.filePath !== undefined && pathKey(d.filePath) === key);

  // The text each document's file held when this window last read it, with
  // the file's metadata read just before it: while the file's change token
  // stays the same, the document's text is answered without reading the file
  // again (going back to a long document reads its metadata only). Any change
  // of the file changes the token, whoever makes it; where the platform gives
  // no token, the file is read every time.
  const lastRead = new Map<string, { path: string; meta: FileMeta; text: string; hash: string }>();

  async function metaOf(path: string): Promise<FileMeta | null> {
    try {
      const meta = await repository.readDiskMeta(path);
      return meta.mtimeMs > 0 ? meta : null;
    } catch {
      return null;
    }
  }

  function keepRead(id: string, path: string, meta: FileMeta, text: string, hash: string): void {
    lastRead.set(id, { path, meta, text, hash });
    for (const old of lastRead.keys()) if (lastRead.size > LAST_READ_KEPT) lastRead.delete(old);
  }

  async function readContent(id: string, path: string): Promise<string | null> {
    const meta = await metaOf(path);
    const known = lastRead.get(id);
    lastRead.delete(id);
    if (meta?.change && known?.path === path && known.meta.change === meta.change) {
      lastRead.set(id, known);
      baselines.recordBaselineHash(id, known.hash);
      return known.text;
    }
    const text = await repository.readTextOrNull(path);
    if (text === null) return null;
    const hash = fnv1aHex(text);
    baselines.recordBaselineHash(id, hash);
    if (meta) keepRead(id, path, meta, text, hash);
    return text;
  }

  /**
   * Writes the text through the repository, noting it as this page's own
   * write meanwhile; answers the text's hash ("" without a document). The
   * hash is taken while the native side writes.
   */
  async function writeOwn(
    id: string | null,
    path: string,
    text: string,
    existed?: boolean,
    expect?: string,
  ): Promise<string> {
    let hash = "";
    let end = () => undefined as void;
    const sent = () => {
      if (id === null) return undefined;
      hash = fnv1aHex(text);
      end = baselines.beginWrite(id, hash);
      return hash;
    };
    try {
      // Every write that succeeds was sent, so the hash is taken.
      await repository.atomicWrite(path, text, { existed, expect, sent });
    } finally {
      end();
    }
    return hash;
  }

  /**
   * The file's text before a write. A disk check's sight of the file stands
   * for it while the file's metadata is unchanged; a file that has changed
   * since into something this page does not know refuses the write.
   */
  async function textBeforeWrite(
    id: string,
    path: string,
    seen: DiskSight | undefined,
    text: string,
  ): Promise<string | null> {
    if (seen?.path !== path) return repository.readTextOrNull(path);
    // This page's own last write, when a write follows: the write itself
    // checks that the file still holds it.
    if (seen.ownChange !== undefined && seen.text !== text) return seen.text;
    if (await repository.unchangedSince(seen)) return seen.text;
    const current = await repository.readTextOrNull(path);
    if (current === seen.text) return current;
    if (current === null || !baselines.isKnownDiskHash(id, fnv1aHex(current))) throw new DiskChangedError(path);
    return current;
  }

  async function setContentLocked(
    id: string,
    text: string,
    seen?: DiskSight,
  ): Promise<{ id: string; updatedAt: number }> {
    const idx = await index.readIndex();
    const entry = find(idx, id);
    if (!entry) throw new Error(`文档已不在资料库，写入被拒绝: ${id}`);
    if (!entry.filePath) throw new Error(`文档尚未指定存放位置，写入被拒绝: ${id}`);
    const path = entry.filePath;
    const old = await textBeforeWrite(id, path, seen, text);
    if (old === text) {
      // Already on disk: a save that had nothing to write still succeeded.
      baselines.recordBaselineFromText(id, text);
      if (!entry.firstWritePending) return { id, updatedAt: entry.updatedAt };
    } else {
      // One hash of a long text serves the write's note and the baseline.
      baselines.recordBaselineHash(
        id,
        await writeOwn(id, path, text, old !== null, seen?.path === path ? seen.ownChange : undefined),
      );
    }
    let updatedAt = entry.updatedAt;
    const wrote = old !== text;
    await index.mutateIndex((draft) => {
      const e = find(draft, id);
      if (!e) throw new Error(`正文写入后文档已不在资料库: ${id}`);
      if (wrote) {
        if (!sameTrimmed(old ?? "", text)) e.updatedAt = deps.now();
        e.rev = (e.rev ?? 0) + 1;
      }
      delete e.firstWritePending;
      updatedAt = e.updatedAt;
      return true;
    });
    return { id, updatedAt };
  }

  async function compareAndWrite(
    managedId: string | null,
    path: string,
    expected: string,
    replacement: string,
  ): Promise<RewriteOutcome> {
    const idx = await index.readIndex();
    const key = pathKey(path);
    if (managedId !== null) {
      const entry = find(idx, managedId);
      if (!entry?.filePath || pathKey(entry.filePath) !== key) return { kind: "unchanged", reason: "path-moved" };
    } else if (findByKey(idx, key)) {
      return { kind: "skipped", reason: "became-managed" };
    }
    let current: string | null;
    try {
      current = await repository.readTextOrNull(path);
    } catch {
      return { kind: "failed", reason: "io" };
    }
    if (current === null) return { kind: "unchanged", reason: "missing" };
    if (current !== expected) return { kind: "conflict", reason: "external-modified", applied: false };

    let writeFailed = false;
    try {
      await writeOwn(managedId, path, replacement);
    } catch {
      writeFailed = true;
    }
    let after: string | null;
    try {
      after = await repository.readTextOrNull(path);
    } catch {
      return { kind: "failed", reason: "outcome-unknown" };
    }
    if (writeFailed) {
      if (after === replacement) {
        if (managedId !== null) baselines.recordBaselineFromText(managedId, replacement);
        return { kind: "changed", applied: true, indexed: managedId === null ? null : false };
      }
      return after === expected ? { kind: "failed", reason: "io" } : { kind: "failed", reason: "outcome-unknown" };
    }
    if (after !== replacement) return { kind: "conflict", reason: "post-write-diverged", applied: true };
    if (managedId === null) return { kind: "changed", applied: true, indexed: null };
    baselines.recordBaselineFromText(managedId, replacement);
    let indexed = false;
    try {
      indexed = await index.mutateIndex((draft) => {
        const e = find(draft, managedId);
        if (!e) return false;
        e.updatedAt = deps.now();
        e.rev = (e.rev ?? 0) + 1;
        delete e.firstWritePending;
        return true;
      });
    } catch {
      indexed = false;
    }
    return { kind: "changed", applied: true, indexed };
  }

  /**
   * The batch rewrite through the native batch write: a few calls under way
   * at once, each with whole groups of items naming the same file (the
   * native side writes a call's items in turn). A file that joined the
   * library is left, as the file-by-file write leaves it. A call that fails
   * leaves its files' outcome unknown: it may have written some of them.
   */
  async function rewriteInCalls(
    batch: (items: readonly RewriteItem[]) => Promise<RewriteOutcome[]>,
    items: readonly RewriteItem[],
    groups: number[][],
    outcomes: RewriteOutcome[],
    beforeEach: () => void,
    settled: () => void,
  ): Promise<void> {
    const calls: number[][] = [];
    let open: number[] = [];
    for (const group of groups) {
      open.push(...group);
      if (open.length >= REWRITE_CALL_FILES) {
        calls.push(open);
        open = [];
      }
    }
    if (open.length > 0) calls.push(open);
    await mapBounded(calls, REWRITE_CONCURRENCY, async (call) => {
      const idx = await index.readIndex();
      const sent: number[] = [];
      let refusal: { error: unknown } | null = null;
      for (const i of call) {
        try {
          beforeEach();
        } catch (error) {
          refusal = { error };
          break;
        }
        if (findByKey(idx, pathKey((items[i] as RewriteItem).path))) {
          outcomes[i] = { kind: "skipped", reason: "became-managed" };
          settled();
        } else sent.push(i);
      }
      if (sent.length > 0) {
        let answers: RewriteOutcome[] = [];
        try {
          answers = await batch(sent.map((i) => items[i] as RewriteItem));
        } catch (e) {
          log.error("批量写入失败（结果未知）:", e);
        }
        sent.forEach((i, k) => {
          outcomes[i] = answers[k] ?? { kind: "failed", reason: "outcome-unknown" };
          settled();
        });
      }
      if (refusal) throw refusal.error;
    });
  }

  // Applies an index change that follows a move already made on disk; when
  // the index cannot follow, the move is undone and the index put back.
  async function relocationTransaction(
    apply: (idx: DocumentIndex) => boolean,
    restore: (idx: DocumentIndex) => boolean,
    moveBack: () => Promise<boolean>,
    writeFailed: string,
    targetChanged: string,
  ): Promise<"applied" | "rolled-back"> {
    let applied: boolean;
    try {
      applied = await index.mutateIndex(apply);
    } catch (original) {
      let undone = false;
      try {
        if (!(await moveBack())) throw new Error("磁盘反向移动失败");
        if (!(await index.mutateIndex(restore))) throw new Error("目标文档位置已被并发修改");
        undone = true;
      } catch {
        undone = false;
      }
      if (undone) return "rolled-back";
      throw new Error(writeFailed, { cause: original });
    }
    if (!applied) {
      let movedBack = false;
      try {
        movedBack = await moveBack();
      } catch {
        movedBack = false;
      }
      if (!movedBack) throw new Error(targetChanged);
      return "rolled-back";
    }
    return "applied";
  }

  function removeIds(idx: DocumentIndex, ids: ReadonlySet<string>): string[] {
    const removed = idx.documents.filter((d) => ids.has(d.id)).map((d) => d.id);
    idx.documents = idx.documents.filter((d) => !ids.has(d.id));
    if (idx.lastOpenedId !== null && ids.has(idx.lastOpenedId)) idx.lastOpenedId = idx.documents[0]?.id ?? null;
    return removed;
  }

  return {
    async listDocuments(): Promise<DocumentIndexEntry[]> {
      return structuredClone((await index.readIndex()).documents).sort(byUpdatedDesc);
    },

    async getLastOpenedId(): Promise<string | null> {
      return (await index.readIndex()).lastOpenedId;
    },

    setLastOpenedId: (id: string | null) =>
      locked(async () => {
        await index.mutateIndex((idx) => {
          idx.lastOpenedId = id;
          return true;
        });
      }),

    createDocument: (name: string | null | undefined, options: CreateOptions = {}) =>
      locked(async () => {
        const id = options.id ?? deps.newId();
        const now = deps.now();
        await index.mutateIndex((idx) => {
          if (find(idx, id)) throw new Error(`文档已在资料库中: ${id}`);
          // One file, one library entry: opening or importing must find the existing one.
          if (options.filePath !== undefined && findByKey(idx, pathKey(options.filePath))) {
            throw new Error(`该文件已在资料库中，不能重复收录: ${options.filePath}`);
          }
          const entry: DocumentIndexEntry = {
            id,
            createdAt: options.createdAt ?? now,
            updatedAt: options.updatedAt ?? now,
            rev: 0,
          };
          if (options.filePath !== undefined) entry.filePath = options.filePath;
          else if (name) entry.tentativeName = name;
          idx.documents.unshift(entry);
          idx.lastOpenedId = id;
          return true;
        });
        return id;
      }),

    setTentativeName: (id: string, name: string) =>
      locked(async () => {
        const trimmed = name.trim();
        if (!trimmed) throw new Error("文档名字不能为空");
        await index.mutateIndex((idx) => {
          const e = find(idx, id);
          if (!e) return false;
          e.tentativeName = trimmed;
          e.nameCustomized = true;
          e.updatedAt = deps.now();
          return true;
        });
      }),

    async getDocPath(id: string): Promise<string | null> {
      return find(await index.readIndex(), id)?.filePath ?? null;
    },

    async findDocIdByPath(path: string): Promise<string | null> {
      return findByKey(await index.readIndex(), pathKey(path))?.id ?? null;
    },

    async getDocumentMeta(id: string): Promise<DocumentIndexEntry | null> {
      const e = find(await index.readIndex(), id);
      return e ? structuredClone(e) : null;
    },

    assignLocation: (id: string, path: string) =>
      locked(() =>
        index.mutateIndex((idx) => {
          const e = find(idx, id);
          if (!e || e.filePath !== undefined || findByKey(idx, pathKey(path))) return false;
          e.filePath = path;
          e.firstWritePending = true;
          delete e.tentativeName;
          delete e.nameCustomized;
          return true;
        }),
      ),

    renameLocation: (id: string, newPath: string, moveFile: MoveFn) =>
      locked(async (): Promise<RenameResult> => {
        const idx = await index.readIndex();
        const entry = find(idx, id);
        if (!entry) return { ok: false, reason: "no-doc" };
        if (!entry.filePath) return { ok: false, reason: "not-materialized" };
        const oldPath = entry.filePath;
        const newKey = pathKey(newPath);
        if (pathKey(oldPath) === newKey) return { ok: false, reason: "same-name" };
        if (findByKey(idx, newKey)) return { ok: false, reason: "occupied-in-list" };
        const old = { tentativeName: entry.tentativeName, updatedAt: entry.updatedAt };
        baselines.markMoving(id);
        try {
          if (!(await moveFile(oldPath, newPath))) return { ok: false, reason: "move-failed" };
          const outcome = await relocationTransaction(
            (draft) => {
              const e = find(draft, id);
              if (!e?.filePath || pathKey(e.filePath) !== pathKey(oldPath)) {
                throw new Error(`目标文档已被并发改址：${e?.filePath ?? "无位置"}`);
              }
              if (draft.documents.some((d) => d.id !== id && d.filePath && pathKey(d.filePath) === newKey))
                return false;
              e.filePath = newPath;
              delete e.tentativeName;
              e.updatedAt = deps.now();
              return true;
            },
            (draft) => {
              const e = find(draft, id);
              if (!e?.filePath || ![pathKey(oldPath), newKey].includes(pathKey(e.filePath))) return false;
              e.filePath = oldPath;
              if (old.tentativeName !== undefined) e.tentativeName = old.tentativeName;
              e.updatedAt = old.updatedAt;
              return true;
            },
            () => moveFile(newPath, oldPath),
            `改名后索引写入失败，且未能恢复原位置；文件可能位于 ${newPath}，索引目标为 ${oldPath}`,
            `改名后索引目标已变更，且未能恢复原位置；文件可能位于 ${newPath}，索引目标为 ${oldPath}`,
          );
          return outcome === "applied" ? { ok: true } : { ok: false, reason: "index-failed" };
        } finally {
          baselines.unmarkMoving(id);
        }
      }),

    relocateDiskPath: (fromDir: string, toDir: string, move: MoveFn, moveBack: MoveFn = move) =>
      locked(async (): Promise<RelocateResult> => {
        const idx = await index.readIndex();
        const from = trimTrailingSeparators(fromDir);
        const to = trimTrailingSeparators(toDir);
        const plan = idx.documents
          .filter((d) => d.filePath !== undefined && isSameOrInside(d.filePath, from))
          .map((d) => ({ id: d.id, from: d.filePath as string, to: to + (d.filePath as string).slice(from.length) }));
        const movingIds = new Set(plan.map((p) => p.id));
        const occupied = (draft: DocumentIndex) =>
          plan.some((p) =>
            draft.documents.some((d) => !movingIds.has(d.id) && d.filePath && pathKey(d.filePath) === pathKey(p.to)),
          );
        if (occupied(idx)) return { ok: false, moved: [], reason: "occupied-in-list" };
        const before = new Map(idx.documents.filter((d) => movingIds.has(d.id)).map((d) => [d.id, d.updatedAt]));
        for (const p of plan) baselines.markMoving(p.id);
        try {
          if (!(await move(fromDir, toDir))) return { ok: false, moved: [], reason: "move-failed" };
          if (plan.length === 0) return { ok: true, moved: [] };
          let outcome: "applied" | "rolled-back";
          try {
            outcome = await relocationTransaction(
              (draft) => {
                for (const p of plan) {
                  const e = find(draft, p.id);
                  if (!e?.filePath || pathKey(e.filePath) !== pathKey(p.from)) {
                    throw new Error(`目标文档已被并发改址：${e?.filePath ?? "无位置"}`);
                  }
                }
                if (occupied(draft)) return false;
                const now = deps.now();
                for (const p of plan) {
                  const e = find(draft, p.id) as DocumentIndexEntry;
                  e.filePath = p.to;
                  e.updatedAt = now;
                }
                return true;
              },
              (draft) => {
                for (const p of plan) {
                  const e = find(draft, p.id);
                  if (!e) continue;
                  e.filePath = p.from;
                  e.updatedAt = before.get(p.id) ?? e.updatedAt;
                }
                return true;
              },
              () => moveBack(toDir, fromDir),
              `工作区移动后索引写入失败，且未能恢复原位置；文件可能位于 ${toDir}，索引目标为 ${fromDir}`,
              `工作区移动后索引目标已变更，且未能恢复原位置；文件可能位于 ${toDir}，索引目标为 ${fromDir}`,
            );
          } catch (e) {
            log.error("工作区移动后索引更新失败:", e);
            return { ok: false, moved: [], reason: "index-failed" };
          }
          if (outcome === "rolled-back") return { ok: false, moved: [], reason: "index-rolled-back" };
          for (const p of plan) baselines.clearUnreachable(p.id);
          deps.emit("rvmd-doc-relocated", { count: plan.length });
          return { ok: true, moved: plan };
        } finally {
          for (const p of plan) baselines.unmarkMoving(p.id);
        }
      }),

    /**
     * Notes a text of the document's file read outside the library (an import
     * by path) with the metadata seen just before that read: the next read
     * of the document is answered from it while the file's change token stays.
     */
    noteTextRead(id: string, path: string, seen: FileMeta, text: string, hash: string): void {
      if (seen.change && seen.mtimeMs > 0) keepRead(id, path, seen, text, hash);
    },

    getDocumentContent: (id: string) =>
      locked(async (): Promise<string | null> => {
        const path = find(await index.readIndex(), id)?.filePath;
        return path ? readContent(id, path) : null;
      }),

    /**
     * Writes the text when the file holds something else; equal text counts
     * as saved. `seen` is what the disk check before this write read: it
     * spares a second read, and a file changed since fails the write with
     * `DiskChangedError`.
     */
    setDocumentContent: (id: string, text: string, seen?: DiskSight) => locked(() => setContentLocked(id, text, seen)),

    restorePreviousContent: (id: string) =>
      locked(async (): Promise<boolean> => {
        const path = find(await index.readIndex(), id)?.filePath;
        if (!path) return false;
        const record = await repository.get(path);
        if (record?.prevContent === undefined) return false;
        await setContentLocked(id, record.prevContent);
        return true;
      }),

    async getPreviousContent(id: string): Promise<string | null> {
      const path = find(await index.readIndex(), id)?.filePath;
      if (!path) return null;
      return (await repository.get(path))?.prevContent ?? null;
    },

    saveBestEffort: (id: string, text: string, previousText: string | null) =>
      locked(async (): Promise<boolean> => {
        try {
          const path = find(await index.readIndex(), id)?.filePath;
          if (!path) throw new Error(`文档尚未指定存放位置，写入被拒绝: ${id}`);
          await writeOwn(id, path, text);
          baselines.recordBaselineFromText(id, text);
          await index.mutateIndex((draft) => {
            const e = find(draft, id);
            if (!e) return false;
            if (previousText === null || !sameTrimmed(previousText, text)) e.updatedAt = deps.now();
            e.rev = (e.rev ?? 0) + 1;
            delete e.firstWritePending;
            return true;
          });
          return true;
        } catch (e) {
          log.error("退出前兜底保存失败（未写入）:", e);
          return false;
        }
      }),

    rewriteManagedDocumentIfCurrent: (id: string, path: string, expected: string, replacement: string) =>
      locked(() => compareAndWrite(id, path, expected, replacement)),

    rewriteUnmanagedWorkspaceFileIfCurrent: (path: string, expected: string, replacement: string) =>
      locked(() => compareAndWrite(null, path, expected, replacement)),

    /**
     * The compare-and-write of many files that are not in the library, under
     * one hold of the index lock, a few files at a time; items naming the
     * same file run one after the other. `beforeEach` runs before each file
     * (a throw stops the batch; files under way finish), `settled` after it.
     * Answers the outcomes in item order.
     */
    rewriteUnmanagedWorkspaceFilesIfCurrent: (
      items: readonly RewriteItem[],
      beforeEach: () => void,
      settled: () => void,
    ) =>
      locked(async () => {
        const groups = new Map<string, number[]>();
        items.forEach((item, i) => {
          const key = pathKey(item.path);
          groups.set(key, [...(groups.get(key) ?? []), i]);
        });
        const outcomes = new Array<RewriteOutcome>(items.length);
        const batch = deps.batchRewrite?.() ?? null;
        if (batch !== null) {
          await rewriteInCalls(batch, items, [...groups.values()], outcomes, beforeEach, settled);
          return outcomes;
        }
        await mapBounded([...groups.values()], REWRITE_CONCURRENCY, async (group) => {
          for (const i of group) {
            beforeEach();
            const item = items[i] as RewriteItem;
            outcomes[i] = await compareAndWrite(null, item.path, item.expected, item.next);
            settled();
          }
        });
        return outcomes;
      }),

    removeFromList: (ids: readonly string[]) =>
      locked(async () => {
        let removed: string[] = [];
        await index.mutateIndex((idx) => {
          removed = removeIds(idx, new Set(ids));
          return removed.length > 0;
        });
        return { removed, failed: [] as string[] };
      }),

    deleteDocuments: (ids: readonly string[]) =>
      locked(async () => {
        let removedEntries: DocumentIndexEntry[] = [];
        await index.mutateIndex((idx) => {
          const set = new Set(ids);
          removedEntries = idx.documents.filter((d) => set.has(d.id));
          removeIds(idx, set);
          return removedEntries.length > 0;
        });
        const failed: string[] = [];
        for (const entry of removedEntries) {
          deps.dropDraft(entry.id);
          baselines.forget(entry.id);
          if (!entry.filePath) continue;
          try {
            await repository.remove(entry.filePath);
          } catch (e) {
            log.error("删除文档内容失败（已从列表移除）:", e);
            failed.push(entry.id);
          }
        }
        return { removed: removedEntries.map((e) => e.id), failed };
      }),

    cleanupOrphanedDocs: () => locked(async (): Promise<string[]> => []),
    exportAll: async (): Promise<unknown[]> => [],

    /** Whether this page found the index damaged and started from a rebuilt one. */
    indexWasRebuilt: () => index.wasRebuilt(),
    displayName: (entry: Pick<DocumentIndexEntry, "filePath" | "tentativeName">) =>
      entryDisplayName(entry, deps.untitledName()),
  };
}

export type DocumentStore = ReturnType<typeof createDocumentStore>;
