import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { formatWorkspaceError } from "./errors";
import { createWorkspaceLifecycle } from "./lifecycle";
import { createRecentWorkspaces } from "./recents";
import { createWorkspaceStore } from "./store";
import { deferred, fakeBridge, file, folder, memoryCollection, scanOf } from "./testing/testBridge";
import type { ResolvedWorkspaceConfig, WorkspaceLease } from "./types";

const TEXTS: Record<string, string> = {
  "shell:workspace.error.rootLimit": "工作区根文件夹数量已达上限",
  "shell:workspace.error.staleWorkspace": "工作区已切换，当前操作已取消",
  "shell:workspace.watchUnavailable": "自动刷新不可用，请手动刷新",
};
const lookupText = (key: string) => TEXTS[key] ?? null;

const config = (id: string, ...paths: string[]): ResolvedWorkspaceConfig => ({
  configPath: `${paths[0]}/.ravlo-workspace.json`,
  id,
  folders: paths.map((path) => ({ path, name: null })),
  settings: null,
});
const lease = (configId: string, generation: number): WorkspaceLease => ({ configId, generation });

function setup(handlers: Parameters<typeof fakeBridge>[0] = {}) {
  const bridge = fakeBridge(handlers);
  const store = createWorkspaceStore({
    commands: bridge.commands,
    listen: bridge.listen,
    treeSort: () => "name",
    lookupText,
    text: (key) => TEXTS[key] ?? key,
  });
  return { bridge, store };
}

describe("workspace error texts", () => {
  it.each([
    ["[rootLimit]工作区最多支持 8 个根文件夹", "工作区根文件夹数量已达上限"],
    ["[noActiveWorkspace]no active workspace", "no active workspace"],
    ["[dropUnsupported]", ""],
    ["支持格式清单为空或超过上限", "支持格式清单为空或超过上限"],
  ])("%j is shown as %j", (native, shown) => {
    expect(formatWorkspaceError(native, lookupText)).toBe(shown);
    expect(formatWorkspaceError(new Error(native), lookupText)).toBe(shown);
  });
});

describe("scans", () => {
  it("drops the late results of an apply that a newer one replaced", async () => {
    const first = deferred<unknown>();
    const { store } = setup({
      workspace_scan: (args) => (args.root === "/a" ? first.promise : scanOf(folder("/b", [file("/b/new.md")]))),
    });
    // The same lease both times (a refresh racing an older one), so only the apply order tells them apart.
    const applyingA = store.applyWorkspace(config("W", "/a"), lease("W", 1));
    await store.applyWorkspace(config("W", "/b"), lease("W", 1));
    first.resolve(scanOf(folder("/a", [file("/a/old.md")])));
    await applyingA;
    const s = store.getWorkspaceState();
    expect(s.roots.map((r) => r.tree?.children.map((c) => c.name))).toEqual([["new.md"]]);
    expect(s.scanning).toBe(false);
    expect(s.treeEpoch).toBe(1);
    await store.applyWorkspace(config("W", "/b"), lease("W", 2));
    expect(store.getWorkspaceState().treeEpoch).toBe(2);
  });

  it("keeps what a single-root rescan found during a full scan, and scans other roots as usual", async () => {
    const fullA = deferred<unknown>();
    let scansOfA = 0;
    const { store } = setup({
      workspace_scan: (args) => {
        if (args.root === "/b") return scanOf(folder("/b", [file("/b/b.md")]));
        scansOfA += 1;
        return scansOfA === 1 ? fullA.promise : scanOf(folder("/a", [file("/a/rescanned.md")]));
      },
    });
    const l = lease("W", 3);
    const applying = store.applyWorkspace(config("W", "/a", "/b"), l);
    await store.rescanRoot("/a", l);
    fullA.resolve(scanOf(folder("/a", [file("/a/stale.md")])));
    await applying;
    const names = store.getWorkspaceState().roots.map((r) => r.tree?.children.map((c) => c.name));
    expect(names).toEqual([["rescanned.md"], ["b.md"]]);
  });

  it("shows one root's failure with its name and keeps the other root", async () => {
    const { store } = setup({
      workspace_scan: (args) => {
        if (args.root === "/a") throw "[outsideWorkspace]目录不属于当前工作区：/a";
        return scanOf(folder("/b"), true, ["/b/locked"]);
      },
    });
    await store.applyWorkspace(config("W", "/a", "/b"), lease("W", 1));
    const s = store.getWorkspaceState();
    expect(s.error).toBe("a：目录不属于当前工作区：/a");
    expect(s.roots.map((r) => r.tree?.path ?? null)).toEqual([null, "/b"]);
    expect([s.truncated, s.unreadable]).toEqual([true, ["/b/locked"]]);
  });
});

describe("watching", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  async function watched(startAnswers: Array<unknown>) {
    const scanned: string[] = [];
    const { bridge, store } = setup({
      workspace_scan: (args) => {
        scanned.push(String(args.root));
        return scanOf(folder(String(args.root)));
      },
      workspace_watch_start: () => {
        const answer = startAnswers.shift();
        if (typeof answer === "string") throw answer;
        return answer;
      },
      workspace_watch_stop: () => null,
    });
    const l = lease("W", 4);
    await store.applyWorkspace(config("W", "/a", "/b"), l);
    await store.restartWatch();
    scanned.length = 0;
    return { bridge, store, scanned };
  }

  it("rescans each changed root once, 250 ms after its last event, and ignores an older watcher's events", async () => {
    const { bridge, store, scanned } = await watched([{ ok: true, error: null, gen: 7 }]);
    expect(store.getWorkspaceState().watchActive).toBe(true);
    bridge.emit("workspace-changed", { workspaceId: "W", gen: 7, roots: ["/a"] });
    await vi.advanceTimersByTimeAsync(200);
    bridge.emit("workspace-changed", { workspaceId: "W", gen: 7, roots: ["/a", "/b", "/elsewhere"] });
    bridge.emit("workspace-changed", { workspaceId: "W", gen: 6, roots: ["/b"] });
    bridge.emit("workspace-changed", { workspaceId: "other", gen: 7, roots: ["/b"] });
    await vi.advanceTimersByTimeAsync(249);
    expect(scanned).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(scanned.sort()).toEqual(["/a", "/b"]);
  });

  it("after a failed start shows why and accepts any generation again", async () => {
    const { bridge, store, scanned } = await watched([
      { ok: true, error: null, gen: 9 },
      { ok: false, error: "[watchFailed]监听 /b 失败：No such file or directory", gen: 0 },
    ]);
    bridge.emit("workspace-changed", { workspaceId: "W", gen: 3, roots: ["/a"] });
    await vi.advanceTimersByTimeAsync(300);
    expect(scanned).toEqual([]);
    await store.restartWatch();
    expect(store.getWorkspaceState()).toMatchObject({
      watchActive: false,
      watchError: "监听 /b 失败：No such file or directory",
    });
    bridge.emit("workspace-changed", { workspaceId: "W", gen: 3, roots: ["/a"] });
    await vi.advanceTimersByTimeAsync(300);
    expect(scanned).toEqual(["/a"]);
    bridge.emit("workspace-watch-error", { workspaceId: "W", gen: 3, message: "[watchFailed]监听出错：overflow" });
    expect(store.getWorkspaceState().watchError).toBe("监听出错：overflow");
  });
});

describe("flows", () => {
  function flows(
    handlers: Parameters<typeof fakeBridge>[0],
    active: Array<Record<string, unknown>> = [],
    answers: { save?: string; confirm?: boolean } = {},
  ) {
    const { bridge, store } = setup({
      workspace_scan: (a) => scanOf(folder(String(a.root))),
      workspace_watch_start: () => ({ ok: true, error: null, gen: 1 }),
      ...handlers,
    });
    const activeCollection = memoryCollection(active);
    let now = 0;
    const recents = createRecentWorkspaces({ recents: memoryCollection(), active: activeCollection, now: () => ++now });
    const picked: string[] = [];
    const lifecycle = createWorkspaceLifecycle({
      store,
      commands: bridge.commands,
      recents,
      pickFolder: async () => picked.shift() ?? null,
      pickWorkspaceFile: async () => null,
      pickSavePath: async () => answers.save ?? null,
      confirm: async () => answers.confirm ?? false,
      grantDirScope: async () => true,
      treeSort: () => "name",
      setTreeSort: () => undefined,
      text: (k) => k,
    });
    return { bridge, store, recents, lifecycle, picked, activeCollection };
  }

  const opening = (generation: () => number) => ({
    workspace_open_folder: (a: Record<string, unknown>) => config(`id:${String(a.folder)}`, String(a.folder)),
    workspace_open_config: (a: Record<string, unknown>) =>
      config(`id:${String(a.path)}`, String(a.path).replace(/\/[^/]*$/, "")),
    workspace_activate_config: (a: Record<string, unknown>) =>
      lease((a.preparedConfig as ResolvedWorkspaceConfig).id, generation()),
  });

  it("keeps 12 recents, newest first; reopening moves a workspace to the front without a copy", async () => {
    let gen = 0;
    const { lifecycle, recents, picked } = flows(opening(() => ++gen));
    for (let i = 1; i <= 13; i++) picked.push(`/w${i}`);
    for (let i = 1; i <= 13; i++) await lifecycle.openWorkspaceFolder();
    await new Promise((r) => setTimeout(r, 0));
    expect(recents.getRecentWorkspaces().map((r) => r.name)).toEqual([
      "w13",
      "w12",
      "w11",
      "w10",
      "w9",
      "w8",
      "w7",
      "w6",
      "w5",
      "w4",
      "w3",
      "w2",
    ]);
    picked.push("/w5");
    await lifecycle.openWorkspaceFolder();
    await new Promise((r) => setTimeout(r, 0));
    const names = recents.getRecentWorkspaces().map((r) => r.name);
    expect(names[0]).toBe("w5");
    expect(names.filter((n) => n === "w5")).toHaveLength(1);
    expect(names).toHaveLength(12);
  });

  it("never shows a stale answer, and follows the change that made it stale", async () => {
    const { lifecycle, store, picked } = flows({
      workspace_open_folder: () => config("mine", "/mine"),
      workspace_activate_config: () => {
        throw "[staleWorkspace]工作区状态已变化，请重新打开或刷新";
      },
      workspace_current: () => ({ config: config("theirs", "/theirs"), lease: lease("theirs", 5) }),
    });
    picked.push("/mine");
    await lifecycle.openWorkspaceFolder();
    expect(store.getWorkspaceState().error).toBeNull();
    await lifecycle.followWorkspaceChange();
    expect(store.getWorkspaceState()).toMatchObject({ configId: "theirs", lease: lease("theirs", 5), error: null });
  });

  it("restoring joins the workspace another window has open instead of reopening the last one", async () => {
    const { lifecycle, store, bridge } = flows(
      { ...opening(() => 1), workspace_current: () => ({ config: config("open", "/open"), lease: lease("open", 8) }) },
      [{ id: "last-active", path: "/old/.ravlo-workspace.json" }],
    );
    await lifecycle.restoreLastWorkspace();
    expect(store.getWorkspaceState().lease).toEqual(lease("open", 8));
    expect(bridge.callsOf("workspace_activate_config")).toEqual([]);
  });

  it("forgets the last active workspace when it cannot be reopened, unless the user opened another meanwhile", async () => {
    const gone = "[operationFailed]读取工作区描述失败：No such file or directory";
    const missing = flows(
      {
        workspace_current: () => null,
        workspace_open_config: () => {
          throw gone;
        },
      },
      [{ id: "last-active", path: "/gone/.ravlo-workspace.json" }],
    );
    await missing.lifecycle.restoreLastWorkspace();
    expect(missing.store.getWorkspaceState().error).toBe("读取工作区描述失败：No such file or directory");
    expect(missing.activeCollection.items.size).toBe(0);

    const held = deferred<unknown>();
    let gen = 0;
    const raced = flows({ ...opening(() => ++gen), workspace_current: () => held.promise }, [
      { id: "last-active", path: "/old/.ravlo-workspace.json" },
    ]);
    const restoring = raced.lifecycle.restoreLastWorkspace();
    raced.picked.push("/new");
    const opening2 = raced.lifecycle.openWorkspaceFolder();
    held.resolve(null);
    await Promise.all([restoring, opening2]);
    await new Promise((r) => setTimeout(r, 0));
    expect(raced.store.getWorkspaceState().configId).toBe("id:/new");
    expect(raced.activeCollection.items.get("last-active")).toEqual({
      id: "last-active",
      path: "/new/.ravlo-workspace.json",
    });
  });

  it.each([
    [false, [false]],
    [true, [false, true]],
  ])("saving onto an existing file asks first (yes: %s)", async (yes, overwrites) => {
    const { lifecycle, store, bridge } = flows(
      {
        workspace_save_as: (a) => {
          if (!a.overwrite) throw "[targetExists]目标已存在：/other/x.json";
          return { config: { ...config("W", "/w"), configPath: "/other/x.json" }, lease: lease("W", 2) };
        },
      },
      [],
      { save: "/other/x.json", confirm: yes },
    );
    await store.applyWorkspace(config("W", "/w"), lease("W", 1));
    await lifecycle.saveWorkspaceAs();
    expect(bridge.callsOf("workspace_save_as").map((a) => a.overwrite)).toEqual(overwrites);
    expect(store.getWorkspaceState()).toMatchObject({
      configPath: yes ? "/other/x.json" : "/w/.ravlo-workspace.json",
      error: null,
    });
  });
});
