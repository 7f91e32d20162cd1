import { describe, expect, it, vi } from "vitest";
import { convertFileSrc } from "../bridge/assetUrl";
import { canOpenWithSystem, createSystemHandover, type SystemHandoverDeps } from "./systemHandover";

function handoverWith(overrides: Partial<SystemHandoverDeps> = {}) {
  const deps = {
    reveal: vi.fn(async () => true),
    open: vi.fn(async () => true),
    invoke: vi.fn(async () => null as unknown),
    notice: vi.fn(),
    translate: (key: string, values: Record<string, unknown>) => `${key}|${String(values.path)}`,
    ...overrides,
  };
  return { deps, handover: createSystemHandover(deps) };
}

describe("handing files to the system", () => {
  it.each([
    ["/x/setup.EXE", false],
    ["/x/report.appref-ms", false],
    ["/x/Tool.AppImage", false],
    ["/x/start.sh", false],
    ["/x/.exe", false],
    ["/x/a.js.md", true],
    ["/x/movie.mp4", true],
  ])("%s may be opened with the system: %s", (path, expected) => expect(canOpenWithSystem(path)).toBe(expected));

  it("a failed reveal or open posts its warning with the path; a success posts nothing", async () => {
    const open = vi.fn(async (_path: string) => true);
    const { deps, handover } = handoverWith({ reveal: vi.fn(async () => false), open });
    expect(await handover.revealInFolder("/w/a.md")).toBe(false);
    expect(await handover.openWithSystem("/w/b.md")).toBe(true);
    expect(deps.notice).toHaveBeenCalledTimes(1);
    expect(deps.notice).toHaveBeenCalledWith({ level: "warning", title: "shell:workspace.revealFailed|/w/a.md" });

    open.mockResolvedValueOnce(false);
    expect(await handover.openWithSystem("/w/b.md")).toBe(false);
    expect(deps.notice).toHaveBeenLastCalledWith({
      level: "warning",
      title: "shell:workspace.openWithSystemFailed|/w/b.md",
    });
  });
});

describe("the asset grant", () => {
  const lease = { configId: "w1", generation: 3 };

  it("asks once per path and lease, and again under a new generation", async () => {
    const invoke = vi.fn(async (_cmd: string, _args: Record<string, unknown>) => null as unknown);
    const { handover } = handoverWith({ invoke });
    expect(await handover.grantAssetFileScope("/w/a.png", lease)).toBe(true);
    expect(await handover.grantAssetFileScope("/w/a.png", lease)).toBe(true);
    expect(await handover.grantAssetFileScope("/w/a.png", { ...lease, generation: 4 })).toBe(true);
    expect(invoke.mock.calls).toEqual([
      ["add_asset_file_scope", { path: "/w/a.png", lease }],
      ["add_asset_file_scope", { path: "/w/a.png", lease: { ...lease, generation: 4 } }],
    ]);
  });

  it("a refusal answers false, is logged and is not remembered", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const invoke = vi
      .fn()
      .mockRejectedValueOnce("[unsupportedFile]不支持预览的文件：/w/a.txt")
      .mockResolvedValueOnce(null);
    const { handover } = handoverWith({ invoke });
    expect(await handover.grantAssetFileScope("/w/a.png", lease)).toBe(false);
    expect(warn).toHaveBeenCalledWith(expect.stringContaining("[fs-scope] 授予素材文件作用域失败"), expect.anything());
    expect(await handover.grantAssetFileScope("/w/a.png", lease)).toBe(true);
    expect(invoke).toHaveBeenCalledTimes(2);
    warn.mockRestore();
  });

  it("asset addresses carry the whole path encoded", () => {
    expect(convertFileSrc("/home/me/图 1.png")).toBe("asset://localhost/%2Fhome%2Fme%2F%E5%9B%BE%201.png");
  });
});
