import { afterEach, describe, expect, it, vi } from "vitest";
import { DiskBaselines } from "../documents/diskState";
import { createDocumentIndex } from "../documents/documentIndex";
import { createDocumentStore } from "../documents/documentStore";
import { createFileRepository } from "../documents/fileRepository";
import { MemoryFiles } from "../documents/testing/memoryFiles";
import { MemoryStorage } from "../preferences/testing/memoryStorage";
import { createPageStorage } from "../preferences/pageStorage";
import { createEntryOperations } from "./entries";
import { createWorkspaceStore } from "./store";
import { fakeBridge, file, folder, scanOf } from "./testing/testBridge";
import type { MoveResult } from "./types";

const TEXTS: Record<string, string> = {
  "shell:workspace.error.indexRolledBack": "文档记录更新失败，文件已移回原位。",
  "shell:workspace.error.indexRecoveryFailed":
    "移动的恢复未能完成，磁盘文件与文档记录的位置可能不一致。请检查文件位置后重试。",
  "shell:workspace.error.importFailed": "部分内容未能导入：",
};
const text = (key: string, vars: Record<string, string | number> = {}) =>
  TEXTS[key] ?? `${key}${Object.keys(vars).length ? " " + JSON.stringify(vars) : ""}`;

// The index lock of one page: requests run one after the other.
function oneAtATime() {
  let tail: Promise<unknown> = Promise.resolve();
  return {
    request<T>(_name: string, fn: () => Promise<T>): Promise<T> {
      const run = tail.then(fn);
      tail = run.catch(() => undefined);
      return run;
    },
  };
}

async function world(handlers: Parameters<typeof fakeBridge>[0]) {
  const backing = new MemoryStorage();
  const files = new MemoryFiles();
  const baselines = new DiskBaselines();
  let n = 0;
  const library = createDocumentStore({
    index: createDocumentIndex({ storage: createPageStorage(() => backing), locks: oneAtATime(), now: () => 1 }),
    repository: createFileRepository({ files, baselines, keepBackups: () => false }),
    baselines,
    dropDraft: () => undefined,
    newId: () => `doc-${++n}`,
    now: () => 1,
    emit: () => undefined,
    untitledName: () => "untitled",
  });
  const bridge = fakeBridge({ workspace_scan: () => scanOf(folder("/w", [file("/w/a.md")])), ...handlers });
  const store = createWorkspaceStore({
    commands: bridge.commands,
    listen: bridge.listen,
    treeSort: () => "name",
    lookupText: (k) => TEXTS[k] ?? null,
    text,
  });
  await store.applyWorkspace(
    { configPath: "/w/.ravlo-workspace.json", id: "W", folders: [{ path: "/w" }] },
    { configId: "W", generation: 1 },
  );
  const warnings: Array<[string, string]> = [];
  const ops = createEntryOperations({
    store,
    commands: bridge.commands,
    relocate: (from, to, move, undo) => library.relocateDiskPath(from, to, move, undo),
    files,
    pickFiles: async () => null,
    writeClipboard: async () => undefined,
    revealInFolder: async () => true,
    openWithSystem: async () => true,
    warn: (title, key) => warnings.push([title, key]),
    text,
  });
  return { backing, files, library, bridge, store, ops, warnings };
}

afterEach(() => vi.restoreAllMocks());

const receipt = (path: string, sourceStatus: MoveResult["sourceStatus"]): MoveResult => ({
  path,
  sourceStatus,
  compensationId: "move-1-1",
});

describe("moving an entry with its documents", () => {
  it("moves the document record and settles the move", async () => {
    const w = await world({
      workspace_move_entry: () => receipt("/w/sub/a.md", "removed"),
      workspace_settle_move: () => null,
    });
    const id = await w.library.createDocument(null, { filePath: "/w/a.md" });
    expect(await w.ops.moveWorkspaceEntry("/w/a.md", "/w/sub", "a.md", w.store.captureWorkspaceAction())).toBe(
      "/w/sub/a.md",
    );
    expect(await w.library.getDocPath(id)).toBe("/w/sub/a.md");
    expect(w.bridge.callsOf("workspace_settle_move")).toEqual([{ compensationId: "move-1-1" }]);
    expect(w.warnings).toEqual([]);
  });

  it.each([
    ["uncertain", "shell:workspace.move.sourceUncertain"],
    ["intact", "shell:workspace.move.sourceRemains"],
  ] as const)("a move whose source is %s keeps both copies and says where", async (status, key) => {
    const w = await world({
      workspace_move_entry: () => receipt("/mnt/b/a.md", status),
      workspace_settle_move: () => null,
    });
    await w.ops.moveWorkspaceEntry("/w/a.md", "/mnt/b", "a.md", w.store.captureWorkspaceAction());
    expect(w.warnings).toEqual([[`${key} {"source":"/w/a.md","target":"/mnt/b/a.md"}`, "workspace-move-partial"]]);
    expect(w.bridge.calls.map((c) => c.cmd)).not.toContain("workspace_delete_entry");
    expect(w.bridge.calls.map((c) => c.cmd)).not.toContain("workspace_compensate_move");
  });

  it("undoes the move when the record cannot be written, and says so", async () => {
    const w = await world({
      workspace_move_entry: () => receipt("/w/sub/a.md", "removed"),
      workspace_compensate_move: () => true,
    });
    const id = await w.library.createDocument(null, { filePath: "/w/a.md" });
    vi.spyOn(w.backing, "setItem").mockImplementationOnce(() => {
      throw new Error("quota exceeded");
    });
    expect(await w.ops.moveWorkspaceEntry("/w/a.md", "/w/sub", "a.md", w.store.captureWorkspaceAction())).toBeNull();
    expect(w.store.getWorkspaceState().error).toBe("文档记录更新失败，文件已移回原位。");
    expect(await w.library.getDocPath(id)).toBe("/w/a.md");
    expect(w.warnings).toEqual([]);
  });

  it.each([
    ["answers that it could not put the entry back", () => false],
    [
      "fails",
      () => {
        throw "[moveRecoveryFailed]移动补偿凭据不存在或已经使用";
      },
    ],
  ])("when the undo %s, both copies stay and the user is told which", async (_label, compensate) => {
    const w = await world({
      workspace_move_entry: () => receipt("/w/sub/a.md", "removed"),
      workspace_compensate_move: compensate,
    });
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await w.library.createDocument(null, { filePath: "/w/a.md" });
    vi.spyOn(w.backing, "setItem").mockImplementationOnce(() => {
      throw new Error("quota exceeded");
    });
    expect(await w.ops.moveWorkspaceEntry("/w/a.md", "/w/sub", "a.md", w.store.captureWorkspaceAction())).toBeNull();
    expect(w.store.getWorkspaceState().error).toBe(TEXTS["shell:workspace.error.indexRecoveryFailed"]);
    expect(w.warnings).toEqual([
      ['shell:workspace.move.preservedForReview {"source":"/w/a.md","target":"/w/sub/a.md"}', "workspace-move-partial"],
    ]);
    expect(w.bridge.calls.map((c) => c.cmd)).not.toContain("workspace_delete_entry");
  });

  it("a native refusal is shown as the native text and changes no record", async () => {
    const w = await world({
      workspace_rename_entry: () => {
        throw "[targetExists]目标已存在（含符号链接）：/w/b.md";
      },
    });
    const id = await w.library.createDocument(null, { filePath: "/w/a.md" });
    expect(await w.ops.renameWorkspaceEntry("/w/a.md", "b.md", w.store.captureWorkspaceAction())).toBeNull();
    expect(w.store.getWorkspaceState().error).toBe("目标已存在（含符号链接）：/w/b.md");
    expect(await w.library.getDocPath(id)).toBe("/w/a.md");
  });

  it("an operation whose workspace changed meanwhile ends silently", async () => {
    const w = await world({ workspace_create_entry: () => "/w/new.md" });
    const snapshot = w.store.captureWorkspaceAction();
    await w.store.applyWorkspace(
      { configPath: "/w/.ravlo-workspace.json", id: "W", folders: [{ path: "/w" }] },
      { configId: "W", generation: 2 },
    );
    expect(await w.ops.createWorkspaceEntry("/w", "new.md", false, snapshot)).toBeNull();
    expect(w.bridge.callsOf("workspace_create_entry")).toEqual([]);
    expect(w.store.getWorkspaceState().error).toBeNull();
  });
});

describe("import", () => {
  it("lists every item that failed after the common prefix", async () => {
    const w = await world({
      workspace_import_files: () => ({
        written: ["/w/ok.md"],
        failed: [
          { from: "/out/x.png", name: "x.png", message: "[operationFailed]打开源文件失败：Permission denied" },
          { from: "/out/y.md", name: "y.md", message: "[operationFailed]复制失败：/w/y.md：No space left on device" },
        ],
      }),
    });
    const items = ["/out/ok.md", "/out/x.png", "/out/y.md"].map((from) => ({ from, name: from.slice(5) }));
    expect(await w.ops.importIntoWorkspace(items, "/w", w.store.captureWorkspaceAction())).toEqual(["/w/ok.md"]);
    expect(w.store.getWorkspaceState().error).toBe(
      "部分内容未能导入：x.png: [operationFailed]打开源文件失败：Permission denied；y.md: [operationFailed]复制失败：/w/y.md：No space left on device",
    );
  });
});
