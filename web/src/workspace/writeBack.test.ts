import { describe, expect, it, vi } from "vitest";
import type { RewriteOutcome } from "../documents/documentStore";
import type { FileReplaced } from "./types";
import {
  createWorkspaceFileIO,
  listOpenFiles,
  OPEN_FILES_BUDGET,
  replaceAll,
  runBatchReplace,
  type DocumentAccess,
  type OpenDocumentAccess,
  type ReplaceRequest,
  type WorkspaceFileIO,
} from "./writeBack";

/** The native batch replace for a literal query, as far as these tests need it. */
const nativeReplace = (query: string, replacement: string) => async (items: Array<{ path: string; text: string }>) =>
  items.map((i) => ({
    path: i.path,
    text: i.text.split(query).join(replacement),
    count: i.text.split(query).length - 1,
  }));

function disk(files: Record<string, string>) {
  const contents = new Map(Object.entries(files));
  const rewrite = async (path: string, expected: string, next: string): Promise<RewriteOutcome> => {
    if (contents.get(path) !== expected) return { kind: "conflict", reason: "external-modified", applied: false };
    contents.set(path, next);
    return { kind: "changed", applied: true, indexed: null };
  };
  return { contents, read: async (path: string) => contents.get(path) ?? null, rewrite };
}

function documents(
  d: ReturnType<typeof disk>,
  managed: Record<string, string>,
  active: string | null,
  drafts: string[] = [],
): DocumentAccess {
  let tail: Promise<unknown> = Promise.resolve();
  return {
    runDocumentAction: (action) => {
      const run = tail.then(action, action);
      tail = run.catch(() => undefined);
      return run;
    },
    withPersistenceSlot: (_id, action) => action(),
    findDocIdByPath: async (path) => Object.entries(managed).find(([, p]) => p === path)?.[0] ?? null,
    isActiveDocument: (id) => id === active,
    hasDraft: (id) => drafts.includes(id),
    readFile: d.read,
    rewriteManagedDocumentIfCurrent: (_id, path, expected, next) => d.rewrite(path, expected, next),
    rewriteUnmanagedWorkspaceFileIfCurrent: d.rewrite,
    rewriteUnmanagedWorkspaceFilesIfCurrent: async (items, beforeEach, settled) => {
      const outcomes = [];
      for (const item of items) {
        beforeEach();
        outcomes.push(await d.rewrite(item.path, item.expected, item.next));
        settled();
      }
      return outcomes;
    },
  };
}

describe("batch replace", () => {
  it("replaces a file named twice once, and tells other files apart by the platform's rules", async () => {
    const d = disk({ "C:\\w\\a\\b.md": "cat", "/w/A.md": "cat", "/w/a.md": "cat cat" });
    const io = createWorkspaceFileIO(documents(d, {}, null));
    const read = vi.fn((path: string) => d.read(path.replace(/\//g, path.startsWith("C:") ? "\\" : "/")));
    const summary = await runBatchReplace(
      [{ path: "C:\\w\\a\\b.md" }, { path: "C:/w/a/b.md" }, { path: "/w/A.md" }, { path: "/w/a.md" }],
      read,
      nativeReplace("cat", "dog"),
      (items, written) => io.rewriteAll(items, () => true, written),
      () => true,
    );
    expect(read).toHaveBeenCalledTimes(3);
    expect([...d.contents.values()]).toEqual(["dog", "dog", "dog dog"]);
    expect(summary).toMatchObject({ files: 3, occurrences: 4, skipped: 0, conflicts: 0, failed: 0 });
  });

  it("skips the document being edited and one with a draft; an unreadable or unanswered file does not stop the rest; counts up the settled targets", async () => {
    const d = disk({
      "/w/active.md": "cat",
      "/w/drafted.md": "cat",
      "/w/plain.md": "cat",
      "/w/other.md": "cat",
      "/w/same.md": "dog",
    });
    const io = createWorkspaceFileIO(documents(d, { A: "/w/active.md", D: "/w/drafted.md" }, "A", ["D"]));
    const progress = vi.fn((_done: number, _total: number) => undefined);
    const summary = await runBatchReplace(
      ["/w/active.md", "/w/drafted.md", "/w/gone.md", "/w/plain.md", "/w/other.md", "/w/same.md"].map((path) => ({
        path,
      })),
      io.read,
      async (items) => (await nativeReplace("cat", "dog")(items)).filter((r) => r.path !== "/w/other.md"),
      (items, written) => io.rewriteAll(items, () => true, written),
      () => true,
      progress,
    );
    const done = progress.mock.calls.map(([n, total]) => (total === 6 ? n : -1));
    expect(done).toEqual([...done].sort((a, b) => a - b));
    expect([done[0], done.at(-1)]).toEqual([0, 6]);
    expect(summary.outcomes.map((o) => [o.path, o.kind, o.reason ?? null])).toEqual([
      ["/w/gone.md", "skipped", "unreadable"],
      ["/w/active.md", "skipped", "editing"],
      ["/w/drafted.md", "skipped", "draft"],
      ["/w/plain.md", "changed", null],
      ["/w/other.md", "failed", "io"],
      ["/w/same.md", "unchanged", "no-match"],
    ]);
    expect(d.contents.get("/w/active.md")).toBe("cat");
    expect(d.contents.get("/w/plain.md")).toBe("dog");
  });

  it("a rewrite whose workspace changed meanwhile is refused as stale", async () => {
    const d = disk({ "/w/a.md": "cat" });
    const io = createWorkspaceFileIO(documents(d, {}, null));
    await expect(io.rewrite("/w/a.md", "cat", "dog", () => false)).rejects.toThrow(/^\[staleWorkspace\]/);
    expect(d.contents.get("/w/a.md")).toBe("cat");
  });
});

describe("replace across a workspace", () => {
  const request: ReplaceRequest = {
    query: "cat",
    replacement: "dog",
    opts: { caseSensitive: false, regex: false, wholeWord: false },
    preserveCase: false,
    targets: ["/w/a.md", "/w/lib.md", "/w/a.md", "/w/gone.md", "/w/none.md"].map((path) => ({ path })),
    lease: { configId: "c", generation: 1 },
    openFiles: false,
  };
  const noTabs = {
    runDocumentAction: <T>(action: () => Promise<T>) => action(),
    tabIds: () => [],
    documentsWithFiles: async () => [],
  } as unknown as OpenDocumentAccess;

  it("reads and replaces every file in one call, then writes the library document in its slot and the others together", async () => {
    const d = disk({ "/w/a.md": "a cat", "/w/lib.md": "cat", "/w/none.md": "dog" });
    const docs = documents(d, { L: "/w/lib.md" }, null);
    const slots = vi.spyOn(docs, "withPersistenceSlot");
    const readFile = vi.spyOn(docs, "readFile");
    const replaceFiles = vi.fn(async (_q: string, _r: string, paths: string[]) =>
      Promise.all(
        paths.map(async (path): Promise<FileReplaced> => {
          const text = await d.read(path);
          if (text === null) return { kind: "missing" };
          const next = text.split("cat").join("dog");
          return next === text ? { kind: "unchanged" } : { kind: "changed", expected: text, next, count: 1 };
        }),
      ),
    );
    const replaceTextBatch = vi.fn();
    const summary = await replaceAll(
      {
        docs: noTabs,
        io: createWorkspaceFileIO(docs),
        replaceTextBatch,
        replaceFiles,
        captureCurrent: () => () => true,
        notifySuccess: () => undefined,
        notifyFailure: (e) => expect.fail(String(e)),
      },
      request,
    );
    expect(replaceFiles).toHaveBeenCalledOnce();
    expect(replaceFiles.mock.calls[0]![2]).toEqual(["/w/a.md", "/w/lib.md", "/w/gone.md", "/w/none.md"]);
    expect([readFile, replaceTextBatch].map((f) => f.mock.calls.length)).toEqual([0, 0]);
    expect(slots.mock.calls.map(([id]) => id)).toEqual(["L"]);
    expect(Object.fromEntries(d.contents)).toEqual({ "/w/a.md": "a dog", "/w/lib.md": "dog", "/w/none.md": "dog" });
    expect(summary.outcomes.map((o) => [o.path, o.kind, o.reason ?? null])).toEqual([
      ["/w/gone.md", "skipped", "unreadable"],
      ["/w/a.md", "changed", null],
      ["/w/lib.md", "changed", null],
      ["/w/none.md", "unchanged", "no-match"],
    ]);
  });

  it("a replace that cannot read a file writes nothing and says why", async () => {
    const d = disk({ "/w/a.md": "cat" });
    const failure = vi.fn();
    const summary = await replaceAll(
      {
        docs: noTabs,
        io: createWorkspaceFileIO(documents(d, {}, null)),
        replaceTextBatch: vi.fn(),
        replaceFiles: async () => Promise.reject("file is not valid UTF-8: /w/none.md"),
        captureCurrent: () => () => true,
        notifySuccess: () => undefined,
        notifyFailure: failure,
      },
      request,
    );
    expect(failure).toHaveBeenCalledWith("file is not valid UTF-8: /w/none.md");
    expect(summary.outcomes).toEqual([]);
    expect(d.contents.get("/w/a.md")).toBe("cat");
  });
});

describe("replace in open documents", () => {
  function tabs(texts: Record<string, string>, active: string) {
    const order = Object.keys(texts);
    const editor = new Map(Object.entries(texts));
    const drafts = new Map<string, string>();
    const docs: OpenDocumentAccess = {
      runDocumentAction: (action) => action(),
      tabIds: () => [...order],
      documentsWithFiles: async () => order.map((id) => ({ id, filePath: `/w/${id}.md` })),
      openDocument: async (id) => (order.includes(id) ? { filePath: `/w/${id}.md`, name: `${id}.md` } : null),
      contentSnapshot: async (id) => drafts.get(id) ?? editor.get(id) ?? null,
      isActiveDocument: (id) => id === active,
      waitForPendingSave: async () => undefined,
      replaceEditorContent: async (id, text) => {
        if (id !== active) return false;
        editor.set(id, text);
        return true;
      },
      dropEditorSession: () => undefined,
      storeDraft: (id, text) => drafts.set(id, text),
    };
    return { order, editor, drafts, docs };
  }

  const noFiles: WorkspaceFileIO = {
    read: async () => null,
    rewrite: async () => ({ kind: "failed", reason: "io" }),
    rewriteAll: async (items) => items.map(() => ({ kind: "failed", reason: "io" })),
  };

  const request = (paths: string[]): ReplaceRequest => ({
    query: "cat",
    replacement: "dog",
    opts: { caseSensitive: false, regex: false, wholeWord: false },
    preserveCase: false,
    targets: paths.map((path) => ({ path })),
    lease: null,
    openFiles: true,
  });

  it("changes the active document in its editor and the others as drafts", async () => {
    const t = tabs({ a: "cat", b: "a cat" }, "a");
    const notified = vi.fn();
    const summary = await replaceAll(
      {
        docs: t.docs,
        io: noFiles,
        replaceTextBatch: (_q, _r, items) => nativeReplace("cat", "dog")(items),
        captureCurrent: () => null,
        notifySuccess: notified,
        notifyFailure: () => undefined,
      },
      request(["/w/a.md", "/w/b.md"]),
    );
    expect([t.editor.get("a"), t.drafts.get("b"), t.drafts.has("a")]).toEqual(["dog", "a dog", false]);
    expect(summary).toMatchObject({ files: 2, occurrences: 2 });
    expect(notified).toHaveBeenCalledWith(summary);
  });

  it("stops as stale when a tab closes mid-batch; what was written stays", async () => {
    const t = tabs({ a: "cat", b: "cat", c: "cat" }, "z");
    const failure = vi.fn();
    const docs: OpenDocumentAccess = {
      ...t.docs,
      storeDraft: (id, text) => {
        t.drafts.set(id, text);
        if (id === "a") t.order.splice(t.order.indexOf("c"), 1);
      },
    };
    const summary = await replaceAll(
      {
        docs,
        io: noFiles,
        replaceTextBatch: (_q, _r, items) => nativeReplace("cat", "dog")(items),
        captureCurrent: () => null,
        notifySuccess: () => undefined,
        notifyFailure: failure,
      },
      request(["/w/a.md", "/w/b.md", "/w/c.md"]),
    );
    expect(failure.mock.calls[0]![0].message).toBe(
      "[staleWorkspace]workspace projection changed before the replace ran",
    );
    expect(summary).toMatchObject({ files: 0, occurrences: 0, outcomes: [] });
    expect([t.drafts.get("a"), t.drafts.has("b")]).toEqual(["dog", false]);
  });

  it("collects open texts up to 8 MiB and stops at the first that does not fit", async () => {
    const big = "x".repeat(OPEN_FILES_BUDGET - 3);
    const t = tabs({ a: "small", b: big, c: "tiny" }, "a");
    expect(await listOpenFiles(t.docs)).toEqual({
      files: [{ path: "/w/a.md", name: "a.md", content: "small" }],
      truncated: true,
    });
  });
});
