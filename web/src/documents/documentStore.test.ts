import { afterEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "../preferences/testing/memoryStorage";
import { createPageStorage } from "../preferences/pageStorage";
import { DiskBaselines } from "./diskState";
import { createDocumentIndex, INDEX_KEY, type IndexLocks } from "./documentIndex";
import {
  createDocumentStore,
  REWRITE_CALL_FILES,
  REWRITE_CONCURRENCY,
  type RewriteItem,
  type RewriteOutcome,
} from "./documentStore";
import { createFileRepository } from "./fileRepository";
import { fnv1aHex } from "./hash";
import { MemoryFiles } from "./testing/memoryFiles";
import { sharedLocks } from "./testing/sessionTestWorld";

interface World {
  backing: MemoryStorage;
  files: MemoryFiles;
  locks: IndexLocks | null;
  clock: { t: number };
}

function world(): World {
  return { backing: new MemoryStorage(), files: new MemoryFiles(), locks: sharedLocks(), clock: { t: 1000 } };
}

type BatchRewrite = (items: readonly RewriteItem[]) => Promise<RewriteOutcome[]>;

// One page's library over the shared storage and files.
function page(w: World, batchRewrite: BatchRewrite | null = null) {
  let n = 0;
  const baselines = new DiskBaselines();
  const dropped: string[] = [];
  const events: Array<[string, unknown]> = [];
  const index = createDocumentIndex({
    storage: createPageStorage(() => w.backing),
    locks: w.locks,
    now: () => w.clock.t,
  });
  const repository = createFileRepository({ files: w.files, baselines, keepBackups: () => true });
  const prefix = Math.random().toString(36).slice(2, 6);
  const store = createDocumentStore({
    index,
    repository,
    baselines,
    dropDraft: (id) => dropped.push(id),
    newId: () => `${prefix}-${++n}`,
    now: () => w.clock.t,
    emit: (name, detail) => events.push([name, detail]),
    untitledName: () => "未命名文档",
    batchRewrite: () => batchRewrite,
  });
  return { store, baselines, dropped, events, repository };
}

const storedIndex = (w: World) => JSON.parse(w.backing.getItem(INDEX_KEY) ?? "null");

afterEach(() => vi.restoreAllMocks());

describe("index storage", () => {
  it("keeps a damaged index as a copy, shows an empty library, and keeps only the three newest copies", async () => {
    const w = world();
    for (const [i, text] of ["not json", '{"documents":5}', "[]", '{"other":1}'].entries()) {
      w.clock.t = 1000 + i;
      w.backing.setItem(INDEX_KEY, text);
      const { store } = page(w);
      expect(await store.listDocuments()).toEqual([]);
      expect(store.indexWasRebuilt()).toBe(true);
    }
    const copies = Object.fromEntries(
      [...Array(w.backing.length).keys()]
        .map((i) => w.backing.key(i) as string)
        .filter((k) => k.includes("-corrupt-"))
        .map((k) => [k, w.backing.getItem(k)]),
    );
    expect(copies).toEqual({
      "rvmd-doc-index-corrupt-1001": '{"documents":5}',
      "rvmd-doc-index-corrupt-1002": "[]",
      "rvmd-doc-index-corrupt-1003": '{"other":1}',
    });
  });

  it("copies the same damaged text once however often it is read", async () => {
    const w = world();
    w.backing.setItem(INDEX_KEY, "garbage");
    for (let i = 0; i < 3; i++) {
      w.clock.t++;
      await page(w).store.listDocuments();
    }
    expect(w.backing.length).toBe(2);
  });

  it("stops writes when storage cannot be read, and when there is no lock facility", async () => {
    const w = world();
    const { store } = page(w);
    w.backing.failWith = new Error("denied");
    await expect(store.listDocuments()).rejects.toThrow("文档索引读取失败，已停止写入");
    w.backing.failWith = null;
    const unlocked = page({ ...w, locks: null }).store;
    await expect(unlocked.createDocument("x")).rejects.toThrow("当前环境不支持跨标签页索引锁，已停止文档写入");
    // The failed call leaves the chain usable.
    await expect(unlocked.listDocuments()).resolves.toEqual([]);
  });

  it("two page instances racing on the index lose no change", async () => {
    const w = world();
    const a = page(w).store;
    const b = page(w).store;
    const created = await Promise.all(Array.from({ length: 10 }, (_, i) => (i % 2 ? a : b).createDocument(`doc ${i}`)));
    await Promise.all(created.map((id, i) => (i % 2 ? b : a).setTentativeName(id, `renamed ${i}`)));
    const names = (await a.listDocuments()).map((d) => d.tentativeName).sort();
    expect(names).toEqual(Array.from({ length: 10 }, (_, i) => `renamed ${i}`).sort());
  });
});

describe("library entries", () => {
  it("one file never gets two entries, whatever the letter case of a drive path", async () => {
    const w = world();
    const { store } = page(w);
    const id = await store.createDocument(null, { filePath: "C:\\Notes\\A.md" });
    await expect(store.createDocument(null, { filePath: "c:/notes/a.md" })).rejects.toThrow("不能重复收录");
    expect(await store.findDocIdByPath("C:/NOTES/a.md")).toBe(id);
    const untitled = await store.createDocument("草稿");
    expect(await store.assignLocation(untitled, "C:/notes/A.MD")).toBe(false);
    expect(await store.assignLocation(untitled, "C:/notes/B.md")).toBe(true);
    expect(await store.getDocumentMeta(untitled)).toMatchObject({ filePath: "C:/notes/B.md", firstWritePending: true });
    expect((await store.getDocumentMeta(untitled))?.tentativeName).toBeUndefined();
  });

  it("deleting the last opened document makes the first remaining one last opened and keeps the files", async () => {
    const w = world();
    const { store, dropped } = page(w);
    w.files.put("/d/a.md", "a");
    const a = await store.createDocument(null, { filePath: "/d/a.md" });
    const b = await store.createDocument("b");
    const c = await store.createDocument("c");
    expect(await store.getLastOpenedId()).toBe(c);
    expect(await store.deleteDocuments([c])).toEqual({ removed: [c], failed: [] });
    expect(await store.getLastOpenedId()).toBe(b);
    expect(await store.removeFromList([b, a])).toEqual({ removed: [b, a], failed: [] });
    expect(await store.getLastOpenedId()).toBeNull();
    expect(w.files.text("/d/a.md")).toBe("a");
    expect(dropped).toEqual([c]);
  });

  it("names documents by file name, then tentative name, then untitled", () => {
    const { store } = page(world());
    expect(store.displayName({ filePath: "/d/My Notes.md", tentativeName: "x" })).toBe("My Notes");
    expect(store.displayName({ tentativeName: "  草稿 " })).toBe("草稿");
    expect(store.displayName({ tentativeName: "  " })).toBe("未命名文档");
  });
});

describe("writing content", () => {
  async function saved(text = "# old\n") {
    const w = world();
    const p = page(w);
    w.files.put("/d/a.md", text);
    w.clock.t = 5;
    const id = await p.store.createDocument(null, { filePath: "/d/a.md" });
    return { w, ...p, id };
  }

  it("text already on disk counts as saved, records the baseline and leaves the entry alone", async () => {
    const { w, store, baselines, id } = await saved("same");
    w.clock.t = 99;
    expect(await store.setDocumentContent(id, "same")).toEqual({ id, updatedAt: 5 });
    expect(baselines.getBaselineHash(id)).toBe(fnv1aHex("same"));
    expect((await store.getDocumentMeta(id))?.rev).toBe(0);
  });

  it("a change of trailing blanks only is written but keeps updatedAt", async () => {
    const { w, store, id } = await saved("text");
    w.clock.t = 99;
    expect(await store.setDocumentContent(id, "text\n\n")).toEqual({ id, updatedAt: 5 });
    expect(w.files.text("/d/a.md")).toBe("text\n\n");
    expect((await store.getDocumentMeta(id))?.rev).toBe(1);
    expect(await store.setDocumentContent(id, "other")).toEqual({ id, updatedAt: 99 });
  });

  it("refuses documents that left the library or have no place", async () => {
    const { store } = await saved();
    await expect(store.setDocumentContent("nope", "x")).rejects.toThrow("文档已不在资料库，写入被拒绝: nope");
    const untitled = await store.createDocument("u");
    await expect(store.setDocumentContent(untitled, "x")).rejects.toThrow(
      `文档尚未指定存放位置，写入被拒绝: ${untitled}`,
    );
  });

  it("restores the kept previous version as the current text", async () => {
    const { w, store, id } = await saved("v0");
    await store.setDocumentContent(id, "v1");
    expect(await store.getPreviousContent(id)).toBe("v0");
    expect(await store.restorePreviousContent(id)).toBe(true);
    expect(w.files.text("/d/a.md")).toBe("v0");
    expect(await store.getPreviousContent(id)).toBe("v1");
  });

  it("reads a file again only when its metadata changed since this window last read it", async () => {
    const { w, store, baselines, id } = await saved("one\n");
    const reads = () => w.files.log.filter((line) => line === "readText /d/a.md").length;
    // [what happens to the file before the read, the text read, the reads so far]
    const steps: Array<[() => unknown, string, number]> = [
      [() => undefined, "one\n", 1],
      [() => undefined, "one\n", 1],
      [() => w.files.put("/d/a.md", "two\n"), "two\n", 2],
      // The write reads the file before it, and changes its metadata.
      [() => store.setDocumentContent(id, "three\n"), "three\n", 4],
      [() => undefined, "three\n", 4],
      [() => w.files.failOn("stat", "/d/a.md"), "three\n", 5],
    ];
    for (const [before, text, count] of steps) {
      await before();
      expect(await store.getDocumentContent(id)).toBe(text);
      expect(reads()).toBe(count);
      expect(baselines.getBaselineHash(id)).toBe(fnv1aHex(text));
    }
    await w.files.remove("/d/a.md");
    expect(await store.getDocumentContent(id)).toBeNull();
  });

  it("best-effort save never throws", async () => {
    const { w, store, id } = await saved();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    w.files.failOn("writeText", "/d/a.md");
    await expect(store.saveBestEffort(id, "x", null)).resolves.toBe(false);
    await expect(store.saveBestEffort(id, "x", null)).resolves.toBe(true);
    expect(w.files.text("/d/a.md")).toBe("x");
  });
});

describe("compare-and-write", () => {
  const PATH = "/ws/a.md";
  type Setup = (w: World, ids: { id: string }) => void;
  const cases: Array<[string, "managed" | "unmanaged", Setup, RewriteOutcome, string | undefined]> = [
    [
      "writes when the file holds the expected text",
      "managed",
      () => undefined,
      { kind: "changed", applied: true, indexed: true },
      "new",
    ],
    ["an unmanaged file", "unmanaged", () => undefined, { kind: "changed", applied: true, indexed: null }, "new"],
    [
      "an edit made outside",
      "managed",
      (w) => w.files.put(PATH, "edited"),
      { kind: "conflict", reason: "external-modified", applied: false },
      "edited",
    ],
    [
      "a vanished file",
      "managed",
      (w) => w.files.files.delete(PATH),
      { kind: "unchanged", reason: "missing" },
      undefined,
    ],
    [
      "an unreadable file",
      "managed",
      (w) => w.files.failOn("readText", PATH, new Error("EACCES"), 1),
      { kind: "failed", reason: "io" },
      "old",
    ],
    [
      "a failed write that left the old text",
      "managed",
      (w) => w.files.failOn("writeText", PATH),
      { kind: "failed", reason: "io" },
      "old",
    ],
    [
      "a failed second read",
      "managed",
      (w) => w.files.failOn("readText", PATH, new Error("EIO"), 2),
      { kind: "failed", reason: "io" },
      "old",
    ],
    [
      "a write that reported failure but landed",
      "managed",
      (w) => {
        const write = w.files.writeText.bind(w.files);
        w.files.writeText = async (path, text) => {
          await write(path, text);
          throw new Error("reply lost");
        };
      },
      { kind: "changed", applied: true, indexed: false },
      "new",
    ],
    [
      "someone writing right after us",
      "managed",
      (w) => {
        const write = w.files.writeText.bind(w.files);
        w.files.writeText = async (path, text) => {
          await write(path, text);
          if (path === PATH) w.files.put(PATH, "theirs");
        };
      },
      { kind: "conflict", reason: "post-write-diverged", applied: true },
      "theirs",
    ],
    [
      "a write whose outcome cannot be told",
      "managed",
      (w) => {
        w.files.writeText = async () => {
          w.files.put(PATH, "half");
          throw new Error("EIO");
        };
      },
      { kind: "failed", reason: "outcome-unknown" },
      "half",
    ],
  ];

  it.each(cases)("%s (%s)", async (_name, kind, setup, want, onDisk) => {
    const w = world();
    const { store, baselines } = page(w);
    w.files.put(PATH, "old");
    let id = "";
    if (kind === "managed") id = await store.createDocument(null, { filePath: PATH });
    setup(w, { id });
    const outcome =
      kind === "managed"
        ? await store.rewriteManagedDocumentIfCurrent(id, PATH, "old", "new")
        : await store.rewriteUnmanagedWorkspaceFileIfCurrent(PATH, "old", "new");
    expect(outcome).toEqual(want);
    expect(w.files.text(PATH)).toBe(onDisk);
    if (kind === "managed" && outcome.kind === "changed") expect(baselines.getBaselineHash(id)).toBe(fnv1aHex("new"));
  });

  it("a managed document whose path moved, and an unmanaged file that joined the library", async () => {
    const w = world();
    const { store } = page(w);
    w.files.put(PATH, "old");
    const id = await store.createDocument(null, { filePath: "/ws/b.md" });
    expect(await store.rewriteManagedDocumentIfCurrent(id, PATH, "old", "new")).toEqual({
      kind: "unchanged",
      reason: "path-moved",
    });
    await store.createDocument(null, { filePath: PATH });
    expect(await store.rewriteUnmanagedWorkspaceFileIfCurrent(PATH, "old", "new")).toEqual({
      kind: "skipped",
      reason: "became-managed",
    });
    expect(w.files.text(PATH)).toBe("old");
  });
});

describe("batch rewrite", () => {
  it("writes several files at once in item order, one file named twice in turn, and starts none after a refusal", async () => {
    const w = world();
    const { store } = page(w);
    const paths = Array.from({ length: 12 }, (_, i) => `/ws/f${i}.md`);
    for (const path of paths) w.files.put(path, "old");
    w.files.put("/ws/f3.md", "changed outside");
    let writing = 0;
    let most = 0;
    const write = w.files.writeText.bind(w.files);
    vi.spyOn(w.files, "writeText").mockImplementation(async (path, text) => {
      most = Math.max(most, ++writing);
      await new Promise((r) => setTimeout(r, 5));
      writing--;
      return write(path, text);
    });
    const items = [...paths.slice(0, 8), "/ws/f0.md"].map((path, i) => ({ path, expected: "old", next: `new ${i}` }));
    let settled = 0;
    const outcomes = await store.rewriteUnmanagedWorkspaceFilesIfCurrent(
      items,
      () => undefined,
      () => settled++,
    );
    expect(outcomes.map((o) => o.kind)).toEqual([
      "changed",
      "changed",
      "changed",
      "conflict",
      "changed",
      "changed",
      "changed",
      "changed",
      "conflict",
    ]);
    expect([w.files.text("/ws/f0.md"), w.files.text("/ws/f3.md"), w.files.text("/ws/f7.md")]).toEqual([
      "new 0",
      "changed outside",
      "new 7",
    ]);
    expect(settled).toBe(items.length);
    expect(most).toBeGreaterThan(1);
    expect(most).toBeLessThanOrEqual(REWRITE_CONCURRENCY);

    let started = 0;
    const rest = paths.slice(8).map((path) => ({ path, expected: "old", next: "late" }));
    const stop = () => {
      if (++started > 2) throw new Error("stale");
    };
    await expect(store.rewriteUnmanagedWorkspaceFilesIfCurrent(rest, stop, () => undefined)).rejects.toThrow("stale");
    expect(
      paths
        .slice(8)
        .map((path) => w.files.text(path))
        .filter((t) => t === "late"),
    ).toHaveLength(2);
    // The lock is free again afterwards.
    expect(await store.rewriteUnmanagedWorkspaceFileIfCurrent("/ws/f11.md", "old", "new")).toEqual({
      kind: "changed",
      applied: true,
      indexed: null,
    });
  });

  it("sends the files in calls of a few, whole for a file named twice, a few calls at once, and stops after a refusal", async () => {
    const w = world();
    const calls: string[][] = [];
    let under = 0;
    let most = 0;
    let failNext = false;
    // The native compare-and-write, over the memory files.
    const batch: BatchRewrite = async (items) => {
      calls.push(items.map((i) => i.path));
      most = Math.max(most, ++under);
      await new Promise((r) => setTimeout(r, 5));
      under--;
      if (failNext) {
        failNext = false;
        w.files.put(items[0]!.path, items[0]!.next);
        throw new Error("the call failed");
      }
      return items.map(({ path, expected, next }): RewriteOutcome => {
        if (w.files.text(path) !== expected) return { kind: "conflict", reason: "external-modified", applied: false };
        w.files.put(path, next);
        return { kind: "changed", applied: true, indexed: null };
      });
    };
    const { store } = page(w, batch);
    const paths = Array.from({ length: 40 }, (_, i) => `/ws/f${i}.md`);
    for (const path of paths) w.files.put(path, "old");
    w.files.put("/ws/f3.md", "changed outside");
    await store.createDocument(null, { filePath: "/ws/f5.md" });
    // f7 three times: each item expects what the one before wrote.
    const items = [
      ...paths.slice(0, 30).map((path, i) => ({ path, expected: "old", next: `new ${i}` })),
      { path: "/ws/f7.md", expected: "new 7", next: "again" },
      { path: "/ws/f7.md", expected: "old", next: "stale" },
    ];
    let settled = 0;
    const outcomes = await store.rewriteUnmanagedWorkspaceFilesIfCurrent(
      items,
      () => undefined,
      () => settled++,
    );
    const kinds = outcomes.map((o) => o.kind);
    expect(kinds.filter((k) => k === "changed")).toHaveLength(items.length - 3);
    expect([kinds[3], kinds[5], kinds[30], kinds[31]]).toEqual(["conflict", "skipped", "changed", "conflict"]);
    expect(outcomes[5]).toEqual({ kind: "skipped", reason: "became-managed" });
    expect([w.files.text("/ws/f3.md"), w.files.text("/ws/f5.md"), w.files.text("/ws/f7.md")]).toEqual([
      "changed outside",
      "old",
      "again",
    ]);
    expect(settled).toBe(items.length);
    const f7 = calls.filter((c) => c.includes("/ws/f7.md"));
    expect(f7).toHaveLength(1);
    expect(f7[0]!.filter((p) => p === "/ws/f7.md")).toHaveLength(3);
    expect(Math.max(...calls.map((c) => c.length))).toBeLessThanOrEqual(REWRITE_CALL_FILES + 2);
    expect(calls.length).toBeGreaterThan(1);
    expect(most).toBeGreaterThan(1);
    expect(most).toBeLessThanOrEqual(REWRITE_CONCURRENCY);

    // A failed call leaves the outcome of its files unknown, and only theirs.
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    failNext = true;
    calls.length = 0;
    const failed = await store.rewriteUnmanagedWorkspaceFilesIfCurrent(
      paths.slice(30, 40).map((path) => ({ path, expected: "old", next: "late" })),
      () => undefined,
      () => undefined,
    );
    const unknown = failed.filter((o) => o.kind === "failed" && o.reason === "outcome-unknown");
    expect(unknown).toHaveLength(calls[0]!.length);
    expect(failed.filter((o) => o.kind === "changed")).toHaveLength(10 - calls[0]!.length);
    expect(logged).toHaveBeenCalledOnce();

    // A refusal before the third file: the two before it are written, no other.
    for (const path of paths.slice(30, 40)) w.files.put(path, "old");
    let started = 0;
    const stop = () => {
      if (++started > 2) throw new Error("stale");
    };
    await expect(
      store.rewriteUnmanagedWorkspaceFilesIfCurrent(
        paths.slice(30, 40).map((path) => ({ path, expected: "old", next: "later" })),
        stop,
        () => undefined,
      ),
    ).rejects.toThrow("stale");
    expect(paths.filter((path) => w.files.text(path) === "later")).toHaveLength(2);
  });
});

describe("renames and folder moves", () => {
  it("renames a document, refusing the same name in other letter case and an occupied name", async () => {
    const w = world();
    const { store, repository } = page(w);
    w.files.put("C:/d/a.md", "a");
    const id = await store.createDocument(null, { filePath: "C:/d/a.md" });
    await store.createDocument(null, { filePath: "C:/d/taken.md" });
    const move = repository.moveFileWithBackup;
    expect(await store.renameLocation(id, "C:/D/A.md", move)).toEqual({ ok: false, reason: "same-name" });
    expect(await store.renameLocation(id, "c:/d/TAKEN.md", move)).toEqual({ ok: false, reason: "occupied-in-list" });
    expect(await store.renameLocation(id, "C:/d/b.md", move)).toEqual({ ok: true });
    expect(await store.getDocPath(id)).toBe("C:/d/b.md");
    expect(w.files.text("C:/d/b.md")).toBe("a");
  });

  it("moves the file back when the index cannot follow a rename", async () => {
    const w = world();
    const { store, repository } = page(w);
    w.files.put("/d/a.md", "a");
    const id = await store.createDocument(null, { filePath: "/d/a.md" });
    const move = async (from: string, to: string) => {
      const ok = await repository.moveFileWithBackup(from, to);
      w.backing.failWritesWith = to === "/d/b.md" ? new Error("quota") : null;
      return ok;
    };
    expect(await store.renameLocation(id, "/d/b.md", move)).toEqual({ ok: false, reason: "index-failed" });
    expect(w.files.paths()).toEqual(["/d/a.md"]);
    expect(await store.getDocPath(id)).toBe("/d/a.md");
  });

  it("a folder move that would put a document onto another entry's path moves nothing", async () => {
    const w = world();
    const { store } = page(w);
    await store.createDocument(null, { filePath: "/ws/old/a.md" });
    await store.createDocument(null, { filePath: "/ws/new/a.md" });
    const move = vi.fn(async () => true);
    expect(await store.relocateDiskPath("/ws/old", "/ws/new", move)).toEqual({
      ok: false,
      moved: [],
      reason: "occupied-in-list",
    });
    expect(move).not.toHaveBeenCalled();
  });

  it("a folder move re-addresses the documents below it and announces the relocation", async () => {
    const w = world();
    const { store, events, baselines } = page(w);
    const a = await store.createDocument(null, { filePath: "/ws/old/a.md" });
    const b = await store.createDocument(null, { filePath: "/ws/old/sub/b.md" });
    await store.createDocument(null, { filePath: "/ws/older/c.md" });
    baselines.markUnreachable(a);
    const result = await store.relocateDiskPath("/ws/old/", "/ws/new", async () => true);
    expect(result).toEqual({
      ok: true,
      moved: [
        { id: b, from: "/ws/old/sub/b.md", to: "/ws/new/sub/b.md" },
        { id: a, from: "/ws/old/a.md", to: "/ws/new/a.md" },
      ],
    });
    expect(await store.getDocPath("nope")).toBeNull();
    expect(baselines.isUnreachable(a)).toBe(false);
    expect(baselines.isMoving(a)).toBe(false);
    expect(events).toEqual([["rvmd-doc-relocated", { count: 2 }]]);
    expect(storedIndex(w).documents.map((d: { filePath: string }) => d.filePath)).toContain("/ws/older/c.md");
  });
});
