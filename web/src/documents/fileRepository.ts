// Documents are ordinary Markdown files. The repository reads them and
// replaces them so that a failed write never leaves the document's name
// without a complete file: the native write puts the new text in a temporary
// file beside the document, flushes it and renames it over the document, in
// one call. With kept versions on, the old text is first copied aside and
// becomes the "<file>.ravlobak" only after the replace succeeded.
import type { DiskBaselines } from "./diskState";
import type { DocumentFiles, FileMeta } from "./files";
import type { WrittenFile } from "../bridge/filePort";
import { fnv1aHex } from "./hash";
import { textPatch } from "./textPatch";
import { folderOf, joinPath } from "../ui/paths";
import { scopedLog } from "../base/logger";
const log = scopedLog("fs-repository");

export interface RepositoryRecord {
  content: string;
  /** Files carry no revision. */
  rev: 0;
  /** The kept previous version, when keeping is on and it differs. */
  prevContent?: string;
}

export interface PresenceCount {
  present: number;
  gone: number;
  unknown: number;
}

export type DiskGate = "clean" | "diverged" | "unreachable";

/** A file's text as a disk check read it, with the metadata seen just before the read. */
export interface DiskSight {
  path: string;
  text: string;
  /** Null when the platform gave none: the sight cannot vouch for the file later. */
  meta: FileMeta | null;
  /**
   * Set when the sight is this page's own last write, taken without asking
   * the file: the change token that write answered. The write that follows
   * requires the file to answer it still and fails with `DiskChangedError`
   * otherwise.
   */
  ownChange?: string;
}

export interface DiskGateReading {
  state: DiskGate;
  /** What the check read; null when the read failed. */
  seen: DiskSight | null;
}

/** How a write is made. */
export interface WriteHow {
  /** Whether the file is there, when the caller knows (an unknown answer is probed only when an old version is to be kept). */
  existed?: boolean;
  /** A change token the file must still answer: otherwise nothing is written and `DiskChangedError` is thrown. */
  expect?: string;
  /** Called once, as soon as the write is sent; answers the text's hash when the caller has it, kept for the checks that follow. */
  sent?: () => string | undefined;
}

/** The file no longer holds what the disk check before a write saw there. */
export class DiskChangedError extends Error {
  constructor(path: string) {
    super(`文件在保存前检查之后又被改动: ${path}`);
    this.name = "DiskChangedError";
  }
}

export const KEPT_VERSION_SUFFIX = ".ravlobak";

export interface FileRepositoryDeps {
  files: DocumentFiles;
  baselines: DiskBaselines;
  /** Whether previous versions are kept (only the preference value true). */
  keepBackups(): boolean;
  now?(): number;
  random?(): number;
}

function makeStamp(now: number, random: () => number): string {
  const alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  let tail = "";
  for (let i = 0; i < 6; i++) tail += alphabet[Math.floor(random() * alphabet.length) % alphabet.length];
  return `${now}-${tail}`;
}

export function createFileRepository(deps: FileRepositoryDeps) {
  const { files, baselines } = deps;
  const now = deps.now ?? Date.now;
  const random = deps.random ?? Math.random;
  let presenceRunning = false;
  // The text this page last wrote at each path, with the change token the
  // write answered: while a stat answers the same token the file still holds
  // that text, and the check before the next save need not read it back.
  const ownWrites = new Map<string, { change: string; text: string; hash?: string }>();

  // A refused grant is logged by the grant itself; the file operation that
  // follows then fails on its own, or succeeds on a path allowed before.
  const grant = async (path: string) => {
    try {
      await files.grant(path);
    } catch {
      // See above.
    }
  };

  const ignore = async (op: () => Promise<unknown>) => {
    try {
      await op();
    } catch {
      // Best-effort clean-up.
    }
  };

  /** Reads the file's text, or null when the file does not exist. */
  async function readTextOrNull(path: string): Promise<string | null> {
    await grant(path);
    try {
      return await files.readText(path);
    } catch (error) {
      let exists = true;
      try {
        exists = await files.exists(path);
      } catch {
        // An unanswerable existence test counts as "exists": the read error stands.
      }
      if (!exists) return null;
      throw error;
    }
  }

  /** Replaces the file with `text`. */
  async function atomicWrite(path: string, text: string, how: WriteHow = {}): Promise<void> {
    let { existed } = how;
    await grant(path);
    let aside: string | null = null;
    if (deps.keepBackups()) {
      if (existed === undefined) {
        try {
          existed = await files.exists(path);
        } catch {
          existed = false;
        }
      }
      if (existed) {
        const candidate = joinPath(folderOf(path), `.ravlo-md-backup-${makeStamp(now(), random)}.bak`);
        try {
          await grant(candidate);
          await files.copy(path, candidate);
          aside = candidate;
        } catch (error) {
          // Keeping the old version never fails the save.
          log.warn("保留上一版备份失败（已回退为删除临时备份）:", path, error);
          await ignore(() => files.remove(candidate));
        }
      }
    }

    // The file write itself replaces the file in one step: the new text goes
    // to a temporary file in the folder of the file the path leads to (so a
    // link at the path stays a link and its file gets the text), which keeps
    // the file's mode and owner and is renamed over it; a read-only file is
    // refused and keeps its text.
    const own = ownWrites.get(path);
    ownWrites.delete(path);
    try {
      // A file still as this page wrote it gets only the change; the native
      // side refuses the patch when the file no longer answers the token.
      const { expect } = how;
      const patch =
        own && files.patchText && (expect === undefined || own.change === expect) ? textPatch(own.text, text) : null;
      let hash: string | undefined;
      let sent = false;
      // The caller's note of the write is made once the write is on its way,
      // so that the work it does runs beside the native side's.
      const send = <T>(write: Promise<T>): Promise<T> => {
        if (!sent) hash = how.sent?.();
        sent = true;
        return write;
      };
      let written: WrittenFile | void | null = undefined;
      let patched = false;
      if (patch) {
        try {
          written = await send(files.patchText!(path, own!.change, patch));
          patched = true;
        } catch {
          // Refused: the whole text is written instead.
        }
      }
      if (!patched) {
        if (expect !== undefined && !(await answers(path, expect))) throw new DiskChangedError(path);
        written = await send(files.writeText(path, text));
      }
      if (written?.change) ownWrites.set(path, { change: written.change, text, hash });
    } catch (error) {
      if (aside) await ignore(() => files.remove(aside as string));
      throw error;
    }

    if (aside) {
      const kept = path + KEPT_VERSION_SUFFIX;
      try {
        await grant(kept);
        await files.rename(aside, kept);
      } catch (error) {
        log.warn("保留上一版备份失败（已回退为删除临时备份）:", path, error);
        await ignore(() => files.remove(aside as string));
      }
    }
  }

  async function get(path: string): Promise<RepositoryRecord | null> {
    const content = await readTextOrNull(path);
    if (content === null) return null;
    const record: RepositoryRecord = { content, rev: 0 };
    if (deps.keepBackups()) {
      try {
        const kept = await readTextOrNull(path + KEPT_VERSION_SUFFIX);
        if (kept !== null && kept !== content) record.prevContent = kept;
      } catch {
        // An unreadable kept version counts as none.
      }
    }
    return record;
  }

  async function put(path: string, record: Pick<RepositoryRecord, "content">): Promise<boolean> {
    await atomicWrite(path, record.content);
    return true;
  }

  async function moveFileWithBackup(from: string, to: string): Promise<boolean> {
    await grant(from);
    await grant(to);
    try {
      // An unanswerable test counts as occupied: a rename would replace it.
      if (await files.exists(to)) return false;
    } catch {
      return false;
    }
    try {
      await files.rename(from, to);
    } catch {
      return false;
    }
    const keptFrom = from + KEPT_VERSION_SUFFIX;
    const keptTo = to + KEPT_VERSION_SUFFIX;
    try {
      await grant(keptFrom);
      await grant(keptTo);
      if ((await files.exists(keptFrom)) && !(await files.exists(keptTo))) await files.rename(keptFrom, keptTo);
    } catch {
      // The kept version stays under the old name; the move itself succeeded.
    }
    return true;
  }

  /** The hash of the text this page last wrote at the path, while `meta` shows the file unchanged since. */
  function ownHash(path: string, meta: FileMeta | null | undefined): string | null {
    const own = ownWrites.get(path);
    if (!own || !meta?.change || meta.change !== own.change) return null;
    return (own.hash ??= fnv1aHex(own.text));
  }

  /** The hash of the file's text; `meta`, just read, spares the read of a file this page wrote. */
  async function readDiskSnapshot(path: string, meta?: FileMeta | null): Promise<{ hash: string }> {
    await grant(path);
    return { hash: ownHash(path, meta) ?? fnv1aHex(await files.readText(path)) };
  }

  async function readDiskMeta(path: string): Promise<FileMeta> {
    await grant(path);
    return files.stat(path);
  }

  async function probeExists(path: string): Promise<boolean> {
    await grant(path);
    return files.exists(path);
  }

  async function checkPresence(entries: ReadonlyArray<{ id: string; filePath?: string }>): Promise<PresenceCount> {
    const count: PresenceCount = { present: 0, gone: 0, unknown: 0 };
    if (presenceRunning) return count;
    presenceRunning = true;
    try {
      for (const entry of entries) {
        if (!entry.filePath) continue;
        try {
          if (await probeExists(entry.filePath)) {
            baselines.clearUnreachable(entry.id);
            count.present++;
          } else {
            baselines.markUnreachable(entry.id);
            count.gone++;
          }
        } catch {
          count.unknown++;
        }
      }
    } finally {
      presenceRunning = false;
    }
    return count;
  }

  /** Whether the file answers the change token now. */
  async function answers(path: string, change: string): Promise<boolean> {
    try {
      return (await files.stat(path)).change === change;
    } catch {
      return false;
    }
  }

  /**
   * The check before a save. While this page's own last write of the file is
   * what the document's baseline knows, the file is not asked: the write
   * that follows sends its change against that write's token, which the
   * native side checks where it writes, so a file changed since still fails
   * the write and the save checks again.
   */
  async function readSaveGate(id: string, path: string): Promise<DiskGateReading> {
    const own = ownWrites.get(path);
    if (own && files.patchText) {
      const hash = (own.hash ??= fnv1aHex(own.text));
      if (baselines.getBaselineHash(id) === hash)
        return { state: "clean", seen: { path, text: own.text, meta: null, ownChange: own.change } };
    }
    return readDiskGate(id, path);
  }

  /** Checks the file against the document's baseline and keeps what it read for the write that follows. */
  async function readDiskGate(id: string, path: string): Promise<DiskGateReading> {
    let seen: DiskSight;
    let hash: string;
    try {
      await grant(path);
      let meta: FileMeta | null = null;
      try {
        meta = await files.stat(path);
      } catch {
        meta = null;
      }
      const known = ownHash(path, meta);
      if (known !== null) {
        // Still the file this page wrote: its text is known.
        seen = { path, text: ownWrites.get(path)!.text, meta };
        hash = known;
      } else {
        seen = { path, text: await files.readText(path), meta: meta && meta.mtimeMs > 0 ? meta : null };
        hash = fnv1aHex(seen.text);
      }
    } catch {
      return { state: baselines.takeMovingMark(id) ? "clean" : "unreachable", seen: null };
    }
    const baseline = baselines.getBaselineHash(id);
    const state = baseline === null || baselines.isKnownDiskHash(id, hash) ? "clean" : "diverged";
    return { state, seen };
  }

  async function diskGate(id: string, path: string): Promise<DiskGate> {
    return (await readDiskGate(id, path)).state;
  }

  /** Whether the file's metadata still equals what was seen before the sight's read. */
  async function unchangedSince(seen: DiskSight): Promise<boolean> {
    if (!seen.meta) return false;
    try {
      const meta = await files.stat(seen.path);
      if (seen.meta.change && meta.change) return meta.change === seen.meta.change;
      return meta.mtimeMs === seen.meta.mtimeMs && meta.size === seen.meta.size;
    } catch {
      return false;
    }
  }

  async function acceptDiskAsKnown(id: string, path: string): Promise<void> {
    try {
      baselines.recordBaselineHash(id, (await readDiskSnapshot(path)).hash);
    } catch {
      // Nothing known changes when the file cannot be read.
    }
  }

  return {
    get,
    put,
    compareAndPut: (path: string, _rev: number, record: Pick<RepositoryRecord, "content">) => put(path, record),
    async remove(path: string): Promise<void> {
      log.debug("已从索引移除文档，磁盘文件保留:", path);
    },
    keys: async (): Promise<string[]> => [],
    exportAll: async (): Promise<unknown[]> => [],
    clear: async (): Promise<void> => undefined,
    moveFileWithBackup,
    readTextOrNull,
    atomicWrite,
    readDiskSnapshot,
    readDiskMeta,
    probeExists,
    checkPresence,
    diskGate,
    readDiskGate,
    readSaveGate,
    unchangedSince,
    acceptDiskAsKnown,
  };
}

export type FileRepository = ReturnType<typeof createFileRepository>;
