// Replacing text across files without overwriting what changed meanwhile:
// every target is read, the native side computes the replaced texts, and
// each is written back with a compare-and-write that refuses a file that
// changed, a document being edited or holding an unsaved draft, and any
// write after the workspace or the tabs the user looked at changed.
import type { RewriteItem, RewriteOutcome } from "../documents/documentStore";
import type { OpenFileContext } from "../ports/workspace";
import { mapBounded } from "../base/bounded";
import { markLatest } from "../base/milestones";
import { PAGE_ERROR, workspaceError } from "./errors";
import { separatorKey } from "../ui/paths";
import type { FileReplaced, ReplaceOutcome, SearchOpts, TextFileInput } from "./types";

/** Any write outcome of the document store, or of the two refusals added here. */
export type WriteOutcome =
  | RewriteOutcome
  | { kind: "skipped"; reason: "editing" | "draft" | "unreadable" }
  | { kind: "unchanged"; reason: "no-match" }
  | { kind: "changed"; applied: true; indexed: null };

export interface TargetOutcome {
  path: string;
  kind: WriteOutcome["kind"];
  reason?: string;
  count: number;
}

export interface ReplaceSummary {
  files: number;
  occurrences: number;
  skipped: number;
  conflicts: number;
  failed: number;
  outcomes: TargetOutcome[];
}

export const EMPTY_SUMMARY: ReplaceSummary = Object.freeze({
  files: 0,
  occurrences: 0,
  skipped: 0,
  conflicts: 0,
  failed: 0,
  outcomes: [],
}) as ReplaceSummary;

export const OPEN_FILES_BUDGET = 8 * 1024 * 1024;

function summarise(outcomes: TargetOutcome[]): ReplaceSummary {
  const count = (kind: TargetOutcome["kind"]) => outcomes.filter((o) => o.kind === kind).length;
  return {
    files: outcomes.filter((o) => o.kind === "changed" && o.count > 0).length,
    occurrences: outcomes.reduce((n, o) => n + o.count, 0),
    skipped: count("skipped"),
    conflicts: count("conflict"),
    failed: count("failed"),
    outcomes,
  };
}

const outcomeOf = (path: string, written: WriteOutcome, count: number): TargetOutcome =>
  written.kind === "changed"
    ? { path, kind: "changed", count }
    : { path, kind: written.kind, reason: written.reason, count: 0 };

/** One replaced text to write back over the text it was computed from. */
export type WriteItem = RewriteItem;

/**
 * Writes the items back and answers their outcomes in item order, calling
 * `written` as each one is settled.
 */
export type WriteAll = (items: WriteItem[], written: () => void) => Promise<WriteOutcome[]>;

/** Targets whose outcome is known, of all distinct targets. */
export type ReplaceProgress = (done: number, total: number) => void;

/** Files read at the same time: the reads are native calls that overlap well. */
export const READ_CONCURRENCY = 8;

/** Reads the targets and replaces in them; answers what it found for each, in path order. */
export type ReadAndReplace = (paths: string[]) => Promise<FileReplaced[]>;

/**
 * Reads each path (a few at a time), then has the native side replace in
 * the texts read. `check` runs before and after each read.
 */
export function readThenReplace(
  read: (path: string) => Promise<string | null>,
  replace: (items: Array<{ path: string; text: string }>) => Promise<ReplaceOutcome[]>,
  check: () => void,
): ReadAndReplace {
  return async (paths) => {
    const texts = await mapBounded(paths, READ_CONCURRENCY, async (path) => {
      check();
      const text = await read(path);
      check();
      return text;
    });
    const items = paths.flatMap((path, i) => (texts[i] == null ? [] : [{ path, text: texts[i] }]));
    const results = items.length === 0 ? [] : await replace(items);
    const byKey = new Map(results.map((r) => [separatorKey(r.path), r]));
    return paths.map((path, i): FileReplaced => {
      const text = texts[i] ?? null;
      if (text === null) return { kind: "missing" };
      const result = byKey.get(separatorKey(path));
      if (!result) return { kind: "unanswered" };
      if (result.count === 0 || result.text === text) return { kind: "unchanged" };
      return { kind: "changed", expected: text, next: result.text, count: result.count };
    });
  };
}

/**
 * Reads every target, has the native side replace, writes each result back.
 * Throws the staleWorkspace error as soon as `isCurrent` fails; what was
 * written before stays written.
 */
export function runBatchReplace(
  targets: ReadonlyArray<{ path: string }>,
  read: (path: string) => Promise<string | null>,
  replace: (items: Array<{ path: string; text: string }>) => Promise<ReplaceOutcome[]>,
  writeAll: WriteAll,
  isCurrent: () => boolean,
  progress: ReplaceProgress = () => undefined,
): Promise<ReplaceSummary> {
  const check = () => {
    if (!isCurrent()) throw workspaceError(PAGE_ERROR.replaceStale);
  };
  return replaceInTargets(targets, readThenReplace(read, replace, check), writeAll, isCurrent, progress);
}

/** `runBatchReplace` with the reads and the replace made by one function. */
export async function replaceInTargets(
  targets: ReadonlyArray<{ path: string }>,
  readAndReplace: ReadAndReplace,
  writeAll: WriteAll,
  isCurrent: () => boolean,
  progress: ReplaceProgress = () => undefined,
): Promise<ReplaceSummary> {
  const check = () => {
    if (!isCurrent()) throw workspaceError(PAGE_ERROR.replaceStale);
  };
  const seen = new Set<string>();
  const unique = targets.filter((t) => {
    const key = separatorKey(t.path);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
  const total = unique.length;
  progress(0, total);
  check();
  const found = await readAndReplace(unique.map((t) => t.path));
  markLatest("replace.computed");
  check();
  const outcomes: TargetOutcome[] = [];
  unique.forEach(({ path }, i) => {
    if (found[i]?.kind === "missing") outcomes.push({ path, kind: "skipped", reason: "unreadable", count: 0 });
  });
  // Each item's outcome, or the index of its write among the items to write.
  const settled: Array<TargetOutcome | number> = [];
  const writes: WriteItem[] = [];
  const counts: number[] = [];
  unique.forEach(({ path }, i) => {
    const result = found[i] ?? { kind: "unanswered" };
    if (result.kind === "missing") return;
    if (result.kind === "unanswered") settled.push({ path, kind: "failed", reason: "io", count: 0 });
    else if (result.kind === "unchanged") settled.push({ path, kind: "unchanged", reason: "no-match", count: 0 });
    else {
      settled.push(writes.length);
      writes.push({ path, expected: result.expected, next: result.next });
      counts.push(result.count);
    }
  });
  let done = total - writes.length;
  progress(done, total);
  if (settled.length === 0) return summarise(outcomes);
  const written = writes.length === 0 ? [] : await writeAll(writes, () => progress(++done, total));
  markLatest("replace.written");
  check();
  for (const s of settled) {
    if (typeof s !== "number") outcomes.push(s);
    else outcomes.push(outcomeOf(writes[s]!.path, written[s]!, counts[s]!));
  }
  return summarise(outcomes);
}

/**
 * Writes each item that `single` takes (it answers null for one it leaves)
 * one after the other, then all the others in one `batch`, which calls
 * `written` itself. Answers the outcomes in item order.
 */
async function writeSplit(
  items: readonly WriteItem[],
  single: (item: WriteItem) => Promise<WriteOutcome | null>,
  batch: (rest: WriteItem[]) => Promise<WriteOutcome[]>,
  written: () => void,
): Promise<WriteOutcome[]> {
  const outcomes = new Array<WriteOutcome>(items.length);
  const rest: number[] = [];
  for (const [i, item] of items.entries()) {
    const outcome = await single(item);
    if (outcome === null) rest.push(i);
    else {
      outcomes[i] = outcome;
      written();
    }
  }
  if (rest.length > 0) {
    const done = await batch(rest.map((i) => items[i]!));
    rest.forEach((i, k) => (outcomes[i] = done[k]!));
  }
  return outcomes;
}

/** What the write-back port needs of the window's documents. */
export interface DocumentAccess {
  /** Runs a document action of the window: one at a time. */
  runDocumentAction<T>(action: () => Promise<T>): Promise<T>;
  /** Runs inside the document's persistence slot, so it never races the editor's own save. */
  withPersistenceSlot<T>(id: string, action: () => Promise<T>): Promise<T>;
  findDocIdByPath(path: string): Promise<string | null>;
  isActiveDocument(id: string): boolean;
  hasDraft(id: string): boolean;
  readFile(path: string): Promise<string | null>;
  rewriteManagedDocumentIfCurrent(id: string, path: string, expected: string, next: string): Promise<RewriteOutcome>;
  rewriteUnmanagedWorkspaceFileIfCurrent(path: string, expected: string, next: string): Promise<RewriteOutcome>;
  /** The same for many files at once; `beforeEach` may throw to stop the batch. */
  rewriteUnmanagedWorkspaceFilesIfCurrent(
    items: readonly RewriteItem[],
    beforeEach: () => void,
    settled: () => void,
  ): Promise<RewriteOutcome[]>;
}

export interface WorkspaceFileIO {
  read(path: string): Promise<string | null>;
  rewrite(path: string, expected: string, next: string, isCurrent: () => boolean): Promise<WriteOutcome>;
  /** `rewrite` of many files as one document action; outcomes in item order. */
  rewriteAll(items: readonly WriteItem[], isCurrent: () => boolean, written: () => void): Promise<WriteOutcome[]>;
}

/** The workspace write-back port: reads through the file repository, writes by compare-and-write. */
export function createWorkspaceFileIO(docs: DocumentAccess): WorkspaceFileIO {
  const check = (isCurrent: () => boolean) => {
    if (!isCurrent()) throw workspaceError(PAGE_ERROR.rewriteStale);
  };
  // A document of the library is written in its persistence slot, unless it
  // is being edited or holds an unsaved draft.
  const rewriteManaged = (id: string, { path, expected, next }: WriteItem, isCurrent: () => boolean) =>
    docs.withPersistenceSlot(id, async (): Promise<WriteOutcome> => {
      check(isCurrent);
      if (docs.isActiveDocument(id)) return { kind: "skipped", reason: "editing" };
      if (docs.hasDraft(id)) return { kind: "skipped", reason: "draft" };
      return docs.rewriteManagedDocumentIfCurrent(id, path, expected, next);
    });
  return {
    read: (path) => docs.readFile(path),
    rewrite: (path, expected, next, isCurrent) =>
      docs.runDocumentAction(async (): Promise<WriteOutcome> => {
        check(isCurrent);
        const id = await docs.findDocIdByPath(path);
        if (id !== null) return rewriteManaged(id, { path, expected, next }, isCurrent);
        check(isCurrent);
        return docs.rewriteUnmanagedWorkspaceFileIfCurrent(path, expected, next);
      }),
    // Library documents one by one, as `rewrite` does; all other files in
    // one batch of the document store, which writes several at a time.
    rewriteAll: (items, isCurrent, written) =>
      docs.runDocumentAction(() =>
        writeSplit(
          items,
          async (item) => {
            check(isCurrent);
            const id = await docs.findDocIdByPath(item.path);
            return id === null ? null : rewriteManaged(id, item, isCurrent);
          },
          (plain) => {
            check(isCurrent);
            return docs.rewriteUnmanagedWorkspaceFilesIfCurrent(plain, () => check(isCurrent), written);
          },
          written,
        ),
      ),
  };
}

/** What the open-document replace needs of the window's tabs and editor. */
export type OpenDocumentAccess = OpenFileContext;

/** The texts of the open documents that have a file, up to 8 MiB of UTF-8 in total. */
export async function listOpenFiles(docs: OpenDocumentAccess): Promise<{ files: TextFileInput[]; truncated: boolean }> {
  const files: TextFileInput[] = [];
  let budget = OPEN_FILES_BUDGET;
  const encoder = new TextEncoder();
  for (const id of docs.tabIds()) {
    const doc = await docs.openDocument(id);
    if (!doc) continue;
    const content = await docs.contentSnapshot(id);
    if (content === null) continue;
    const size = encoder.encode(content).length;
    if (size > budget) return { files, truncated: true };
    files.push({ path: doc.filePath, name: doc.name, content });
    budget -= size;
  }
  return { files, truncated: false };
}

/** Writes a replaced text into an open document: the editor when it shows it, else the document's draft. */
export function writeOpenDocument(
  docs: OpenDocumentAccess,
  id: string,
  expected: string,
  next: string,
  isCurrent: () => boolean,
) {
  const check = () => {
    if (!isCurrent()) throw workspaceError(PAGE_ERROR.replaceStale);
  };
  return docs.runDocumentAction(async (): Promise<WriteOutcome> => {
    check();
    const current = await docs.contentSnapshot(id);
    check();
    if (current === null) return { kind: "failed", reason: "io" };
    if (current !== expected) return { kind: "conflict", reason: "external-modified", applied: false };
    if (docs.isActiveDocument(id)) {
      await docs.waitForPendingSave(id);
      check();
      if ((await docs.contentSnapshot(id)) !== expected)
        return { kind: "conflict", reason: "external-modified", applied: false };
      if (await docs.replaceEditorContent(id, next)) return { kind: "changed", applied: true, indexed: null };
    }
    docs.dropEditorSession(id);
    docs.storeDraft(id, next);
    return { kind: "changed", applied: true, indexed: null };
  });
}

export interface ReplaceRequest {
  query: string;
  replacement: string;
  opts: SearchOpts;
  preserveCase: boolean;
  targets: ReadonlyArray<{ path: string; name?: string }>;
  lease: { configId: string; generation: number } | null;
  openFiles: boolean;
  onProgress?: ReplaceProgress;
}

export interface ReplaceAllDeps {
  docs: OpenDocumentAccess;
  io: WorkspaceFileIO;
  replaceTextBatch(
    query: string,
    replacement: string,
    items: Array<{ path: string; text: string }>,
    opts: SearchOpts,
    preserveCase: boolean,
  ): Promise<ReplaceOutcome[]>;
  /**
   * Reads files and replaces in them in one native call: the workspace's
   * targets are files, none an open document, so none is read one by one.
   */
  replaceFiles?(
    query: string,
    replacement: string,
    paths: string[],
    opts: SearchOpts,
    preserveCase: boolean,
  ): Promise<FileReplaced[]>;
  /** The store's action check: null when no workspace is open, else a test of the snapshot taken now. */
  captureCurrent(): (() => boolean) | null;
  notifySuccess(summary: ReplaceSummary): void;
  notifyFailure(error: unknown): void;
}

/** The replace-all action of the search panel; shows a notice and never throws. */
export async function replaceAll(deps: ReplaceAllDeps, request: ReplaceRequest): Promise<ReplaceSummary> {
  try {
    const snapshotCurrent = request.lease === null ? null : deps.captureCurrent();
    const tabOrder = request.openFiles ? deps.docs.tabIds().join("\u0000") : null;
    const isCurrent = request.openFiles
      ? () => deps.docs.tabIds().join("\u0000") === tabOrder
      : () => snapshotCurrent === null || snapshotCurrent();
    const byKey = new Map((await deps.docs.documentsWithFiles()).map((d) => [separatorKey(d.filePath), d.id]));
    const openDoc = (path: string) => (request.openFiles ? byKey.get(separatorKey(path)) : undefined);
    const check = () => {
      if (!isCurrent()) throw workspaceError(PAGE_ERROR.replaceStale);
    };
    const { query, replacement, opts, preserveCase } = request;
    const readAndReplace =
      !request.openFiles && deps.replaceFiles
        ? (paths: string[]) => deps.replaceFiles!(query, replacement, paths, opts, preserveCase)
        : readThenReplace(
            async (path) => {
              const id = openDoc(path);
              return id !== undefined ? deps.docs.contentSnapshot(id) : deps.io.read(path);
            },
            (items) => deps.replaceTextBatch(query, replacement, items, opts, preserveCase),
            check,
          );
    const summary = await replaceInTargets(
      request.targets,
      readAndReplace,
      // Open documents one by one into their editor or draft, the files through the write-back port.
      (items, written) =>
        writeSplit(
          items,
          async ({ path, expected, next }) => {
            const id = openDoc(path);
            return id === undefined ? null : writeOpenDocument(deps.docs, id, expected, next, isCurrent);
          },
          (files) => deps.io.rewriteAll(files, isCurrent, written),
          written,
        ),
      isCurrent,
      request.onProgress,
    );
    deps.notifySuccess(summary);
    markLatest("replace.noticed");
    return summary;
  } catch (e) {
    deps.notifyFailure(e);
    return { ...EMPTY_SUMMARY, outcomes: [] };
  }
}
