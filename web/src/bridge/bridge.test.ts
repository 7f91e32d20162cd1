import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "./testing/testHost";

beforeEach(() => {
  vi.resetModules();
  delete (globalThis as { window?: unknown }).window;
  delete (globalThis as Record<string, unknown>).__ravloDesktopFilePort__;
  delete (globalThis as Record<string, unknown>).__ravloFsGrantPort__;
});

afterEach(() => {
  vi.restoreAllMocks();
  delete (globalThis as { window?: unknown }).window;
});

describe("isNativeShell and invoke", () => {
  it("outside the program the flag is false and calls reject without reaching anything", async () => {
    const { isNativeShell, invoke, currentWindowLabel } = await import("./host");
    expect(isNativeShell()).toBe(false);
    expect(currentWindowLabel()).toBeNull();
    await expect(invoke("take_pending_open_files")).rejects.toThrow(/原生接口不可用/);
  });

  it("decides once: a host injected later does not turn a browser page native", async () => {
    const { isNativeShell } = await import("./host");
    expect(isNativeShell()).toBe(false);
    installFakeHost();
    expect(isNativeShell()).toBe(false);
  });

  it.each([
    ["a plain message", "权限不足"],
    ["a workspace error text", "[staleWorkspace]工作区已变化"],
    ["the WeChat error object", { kind: "network", message: "timeout" }],
  ])("rejects with %s exactly as the command answered", async (_name, value) => {
    installFakeHost({
      fail: () => {
        throw value;
      },
    });
    const { invoke } = await import("./host");
    await expect(invoke("fail")).rejects.toBe(value);
  });

  it("sends named arguments and the window label of the page", async () => {
    const { calls } = installFakeHost({
      "plugin:window|set_title": () => null,
      "plugin:window|is_fullscreen": () => true,
    });
    const { nativeWindow } = await import("./window");
    await nativeWindow.setTitle("a - ravloMD");
    expect(await nativeWindow.isFullscreen()).toBe(true);
    expect(calls).toEqual([
      ["plugin:window|set_title", { label: "w-2", value: "a - ravloMD" }],
      ["plugin:window|is_fullscreen", { label: "w-2" }],
    ]);
  });
});

describe("desktop file port", () => {
  it("the accessor throws until the port is installed", async () => {
    const { desktopFilePort, installDesktopFilePort, nativeFilePort } = await import("./filePort");
    expect(() => desktopFilePort()).toThrow(/桌面文件端口未注入/);
    installDesktopFilePort(nativeFilePort);
    expect(desktopFilePort()).toBe(nativeFilePort);
  });

  it("every copy of the module shares one slot", async () => {
    const first = await import("./filePort");
    first.installDesktopFilePort(first.nativeFilePort);
    vi.resetModules();
    const second = await import("./filePort");
    expect(second.desktopFilePort()).toBe(first.nativeFilePort);
  });

  it("maps each operation to its plugin command and shapes the answers", async () => {
    const { calls } = installFakeHost({
      "plugin:fs|read_dir": () => [
        { name: "a.md", isFile: true },
        { name: "img", isDirectory: true, isFile: false },
      ],
      "plugin:fs|read_file": () => new Uint8Array([1, 2, 3]).buffer,
      "plugin:fs|write_file": () => null,
      "plugin:fs|stat": () => ({ isDirectory: true }),
      "plugin:fs|rename": () => null,
      "plugin:fs|copy_file": () => null,
      "plugin:fs|mkdir": () => null,
      "plugin:fs|exists": () => false,
      "plugin:dialog|open": () => ["/a.md"],
    });
    const { nativeFilePort: port } = await import("./filePort");
    expect(await port.readDir("/d")).toEqual([
      { name: "a.md", isDirectory: false, isFile: true },
      { name: "img", isDirectory: true, isFile: false },
    ]);
    expect(Array.from(await port.readBytes("/d/a.png"))).toEqual([1, 2, 3]);
    await port.writeBytes("/d/b.png", new Uint8Array([9]));
    await port.writeNewBytes("/d/c.png", new Uint8Array([7]));
    expect(await port.statIsDirectory("/d")).toBe(true);
    await port.rename("/d/a", "/d/b");
    await port.copy("/d/a", "/d/c");
    await port.mkdir("/d/new/deep");
    expect(await port.exists("/d/x")).toBe(false);
    expect(await port.open({ multiple: true })).toEqual(["/a.md"]);
    expect(calls.map(([cmd, args]) => [cmd, args])).toEqual([
      ["plugin:fs|read_dir", { path: "/d" }],
      ["plugin:fs|read_file", { path: "/d/a.png" }],
      ["plugin:fs|write_file", { path: "/d/b.png", data: [9] }],
      ["plugin:fs|write_file", { path: "/d/c.png", data: [7], options: { createNew: true } }],
      ["plugin:fs|stat", { path: "/d" }],
      ["plugin:fs|rename", { oldPath: "/d/a", newPath: "/d/b" }],
      ["plugin:fs|copy_file", { fromPath: "/d/a", toPath: "/d/c" }],
      ["plugin:fs|mkdir", { path: "/d/new/deep", options: { recursive: true } }],
      ["plugin:fs|exists", { path: "/d/x" }],
      ["plugin:dialog|open", { options: { multiple: true } }],
    ]);
  });
});

describe("file-scope grant port", () => {
  it("grants nothing by default; installing replaces; installing null restores the default", async () => {
    const { fsGrant, installFsGrantPort } = await import("./grantPort");
    expect(await fsGrant.grantDirScope("/d", true)).toBe(false);
    const first = { grantFileScope: vi.fn(), grantDirScope: vi.fn(async () => true) };
    const second = { grantFileScope: vi.fn(), grantDirScope: vi.fn(async () => true) };
    installFsGrantPort(first);
    installFsGrantPort(second);
    expect(await fsGrant.grantDirScope("/d", false)).toBe(true);
    await fsGrant.grantFileScope("/d/a.md");
    expect(first.grantDirScope).not.toHaveBeenCalled();
    expect(second.grantFileScope).toHaveBeenCalledWith("/d/a.md");
    installFsGrantPort(null);
    expect(await fsGrant.grantDirScope("/d", false)).toBe(false);
  });
});

describe("wrapper failure rules", () => {
  it.each([
    {
      name: "state broadcast",
      cmd: "notify_state_changed",
      run: (m: typeof import("./commands")) => m.notifyStateChanged("theme"),
      level: "error",
      prefix: "[stateSync] 状态变更广播失败:",
      answer: undefined,
    },
    {
      name: "reveal",
      cmd: "reveal_in_folder",
      run: (m: typeof import("./commands")) => m.revealInFolder("/a"),
      level: "warn",
      prefix: "[shell] 在文件夹中显示失败:",
      answer: false,
    },
    {
      name: "open with system",
      cmd: "open_local_path",
      run: (m: typeof import("./commands")) => m.openLocalPath("/a"),
      level: "warn",
      prefix: "[shell] 用系统程序打开失败:",
      answer: false,
    },
    {
      name: "lease release",
      cmd: "release_doc_lease",
      run: (m: typeof import("./commands")) => m.releaseDocLease("d1"),
      level: "warn",
      prefix: "[docLease] 释放租约失败（窗口销毁时会兜底释放）:",
      answer: undefined,
      context: ["d1"],
    },
    {
      name: "boot timing",
      cmd: "get_boot_timing",
      run: (m: typeof import("./commands")) => m.fetchBootTiming(),
      level: "warn",
      prefix: "[boot-timing] 未取得进程启动时刻（启动里程碑将缺少导航之前的部分）:",
      answer: null,
    },
  ] as const)("$name: logs under its prefix and answers a neutral value", async (row) => {
    const { cmd, run, level, prefix, answer } = row;
    installFakeHost({
      [cmd]: () => {
        throw "原生失败";
      },
    });
    const log = vi.spyOn(console, level).mockImplementation(() => undefined);
    const commands = await import("./commands");
    expect(await run(commands)).toBe(answer);
    expect(log).toHaveBeenCalledWith(prefix, ...(("context" in row && row.context) || []), "原生失败");
  });

  it("quit replies and the default-apps settings swallow failures silently", async () => {
    installFakeHost({});
    const { ackQuitSettle, ackQuitExecute, openDefaultAppsSettings } = await import("./commands");
    await expect(ackQuitSettle(true, [], [])).resolves.toBeUndefined();
    await expect(ackQuitExecute(false, ["a"], [], true)).resolves.toBeUndefined();
    await expect(openDefaultAppsSettings()).resolves.toBeUndefined();
  });

  it("lease claims let the rejection go up", async () => {
    installFakeHost({
      acquire_doc_lease: () => {
        throw "租约表不可用";
      },
    });
    const { acquireDocLease } = await import("./commands");
    await expect(acquireDocLease("d1")).rejects.toBe("租约表不可用");
  });

  it.each([
    [{ kind: "network", message: "timeout" }, "WechatIpcError", "network", "timeout"],
    [{ kind: "rejected", message: "40001" }, "WechatIpcError", "rejected", "40001"],
    [{ kind: "other", message: "?" }, "Error", undefined, "?"],
    ["plain text", "Error", undefined, "plain text"],
  ])("WeChat rejection %j becomes %s", async (reason, name, kind, message) => {
    const { wechatError } = await import("./commands");
    const error = wechatError(reason);
    expect(error.name).toBe(name);
    expect((error as { kind?: string }).kind).toBe(kind);
    expect(error.message).toBe(message);
  });

  it("the boot timing adds the page-clock midpoint of the call", async () => {
    installFakeHost({ get_boot_timing: () => ({ processElapsedMs: 900, setupElapsedMs: null }) });
    const now = vi.spyOn(performance, "now");
    now.mockReturnValueOnce(100).mockReturnValueOnce(140);
    const { fetchBootTiming } = await import("./commands");
    expect(await fetchBootTiming()).toEqual({ processElapsedMs: 900, setupElapsedMs: null, invokeMidpointMs: 120 });
  });
});
