import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const invoke = vi.fn<(cmd: string, args?: Record<string, unknown>) => Promise<unknown>>();
vi.mock("../bridge/host", () => ({ invoke: (cmd: string, args?: Record<string, unknown>) => invoke(cmd, args) }));

// The caches live as long as the module, so every test loads a fresh copy.
async function load() {
  vi.resetModules();
  return import("./fsScope");
}

let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  invoke.mockReset();
  warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(() => {
  warn.mockRestore();
});

describe("grantFileScope", () => {
  it("asks the native side once per path", async () => {
    const { grantFileScope } = await load();
    invoke.mockResolvedValue(null);
    await grantFileScope("/home/me/a.md");
    await grantFileScope("/home/me/a.md");
    await grantFileScope("/home/me/b.md");
    expect(invoke.mock.calls).toEqual([
      ["add_fs_file_scope", { path: "/home/me/a.md" }],
      ["add_fs_file_scope", { path: "/home/me/b.md" }],
    ]);
  });

  it("shares a grant still on its way between callers", async () => {
    const { grantFileScope } = await load();
    let answer: (v: unknown) => void = () => undefined;
    invoke.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const both = Promise.all([grantFileScope("/d/a.md"), grantFileScope("/d/a.md")]);
    answer(null);
    await both;
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it("logs a refusal, swallows it and asks again next time", async () => {
    const { grantFileScope } = await load();
    invoke.mockRejectedValueOnce("拒绝授权系统敏感位置: /etc/x（命中 /etc）").mockResolvedValueOnce(null);
    await expect(grantFileScope("/etc/x")).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith(
      "[fs-scope] 授予文件作用域失败（后续读写可能被拒绝）:",
      "拒绝授权系统敏感位置: /etc/x（命中 /etc）",
    );
    await grantFileScope("/etc/x");
    await grantFileScope("/etc/x");
    expect(invoke).toHaveBeenCalledTimes(2);
  });
});

describe("grantDirScope", () => {
  it("keys the cache by path and recursion flag", async () => {
    const { grantDirScope } = await load();
    invoke.mockResolvedValue(null);
    expect(await grantDirScope("/w")).toBe(true);
    expect(await grantDirScope("/w", false)).toBe(true);
    expect(await grantDirScope("/w", true)).toBe(true);
    expect(await grantDirScope("/w", true)).toBe(true);
    expect(invoke.mock.calls).toEqual([
      ["add_fs_dir_scope", { path: "/w", recursive: false }],
      ["add_fs_dir_scope", { path: "/w", recursive: true }],
    ]);
  });

  it("answers false on a refusal, logs it and does not remember it", async () => {
    const { grantDirScope } = await load();
    invoke.mockRejectedValueOnce("拒绝授权文件系统根目录: /").mockResolvedValueOnce(null);
    expect(await grantDirScope("/", true)).toBe(false);
    expect(warn).toHaveBeenCalledWith("[fs-scope] 授予目录作用域失败:", "拒绝授权文件系统根目录: /");
    expect(await grantDirScope("/", true)).toBe(true);
    expect(invoke).toHaveBeenCalledTimes(2);
  });

  it("does not mix file and folder grants of the same path", async () => {
    const { grantDirScope, grantFileScope } = await load();
    invoke.mockResolvedValue(null);
    await grantFileScope("/d");
    await grantDirScope("/d");
    expect(invoke.mock.calls.map((c) => c[0])).toEqual(["add_fs_file_scope", "add_fs_dir_scope"]);
  });
});
