import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "../bridge/testing/testHost";

beforeEach(() => {
  vi.resetModules();
  delete (globalThis as { window?: unknown }).window;
});

afterEach(() => {
  vi.restoreAllMocks();
  delete (globalThis as { window?: unknown }).window;
});

describe("file-scope grants through the host", () => {
  it("the page's grants ask once per path and flag, and forget failures", async () => {
    let failNext = true;
    const { calls } = installFakeHost({
      add_fs_file_scope: () => {
        if (failNext) {
          failNext = false;
          throw "路径不允许";
        }
        return null;
      },
      add_fs_dir_scope: () => null,
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { grantFileScope, grantDirScope } = await import("./fsScope");
    await grantFileScope("/d/a.md");
    expect(warn).toHaveBeenCalledWith("[fs-scope] 授予文件作用域失败（后续读写可能被拒绝）:", "路径不允许");
    await grantFileScope("/d/a.md");
    await grantFileScope("/d/a.md");
    expect(await grantDirScope("/d", true)).toBe(true);
    expect(await grantDirScope("/d", true)).toBe(true);
    expect(await grantDirScope("/d", false)).toBe(true);
    expect(calls.map(([cmd, args]) => `${cmd} ${JSON.stringify(args)}`)).toEqual([
      'add_fs_file_scope {"path":"/d/a.md"}',
      'add_fs_file_scope {"path":"/d/a.md"}',
      'add_fs_dir_scope {"path":"/d","recursive":true}',
      'add_fs_dir_scope {"path":"/d","recursive":false}',
    ]);
  });
});
