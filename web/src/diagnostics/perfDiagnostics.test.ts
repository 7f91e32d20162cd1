import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RavloHost } from "../bridge/host";
import {
  createPerfDiagnostics,
  isPerfHotkey,
  type PerfDiagnosticsDeps,
  type PerfReporter,
  type PerfSink,
} from "./perfDiagnostics";

type KeyListener = (e: KeyboardEvent) => void;

function fakeWindow() {
  const listeners: Array<{ type: string; listener: KeyListener; capture: unknown }> = [];
  const target = {
    __perfReport: undefined as (() => string) | undefined,
    addEventListener: (type: string, listener: KeyListener, capture?: unknown) =>
      listeners.push({ type, listener, capture }),
  };
  return { target, listeners };
}

function fakeReporter() {
  const emitted: PerfSink[] = [];
  const reporter: PerfReporter = {
    reportText: () => "REPORT",
    emitReport: async (sink) => {
      emitted.push(sink);
    },
  };
  return { reporter, emitted };
}

function setupWith(overrides: Partial<PerfDiagnosticsDeps>) {
  const win = fakeWindow();
  const { reporter, emitted } = fakeReporter();
  const deps: PerfDiagnosticsDeps = {
    native: () => false,
    devBuild: false,
    storageSwitch: () => null,
    nativeSwitch: vi.fn(async () => false),
    target: win.target as unknown as PerfDiagnosticsDeps["target"],
    loadReporter: vi.fn(async () => reporter),
    handOffMarks: vi.fn(async () => {}),
    ...overrides,
  };
  return { setup: createPerfDiagnostics(() => deps), deps, win, emitted };
}

function key(fields: Partial<KeyboardEvent>) {
  return {
    ctrlKey: false,
    altKey: false,
    shiftKey: false,
    code: "",
    key: "",
    preventDefault: vi.fn(),
    stopPropagation: vi.fn(),
    ...fields,
  } as unknown as KeyboardEvent;
}

describe("diagnostic mode switch", () => {
  it.each([
    { name: "off everywhere", native: false, nativeOn: false, dev: false, storage: null, on: false },
    {
      name: "native flag on inside the program",
      native: true,
      nativeOn: true,
      dev: false,
      storage: null,
      on: true,
      sink: "file",
    },
    { name: "native flag off inside the program", native: true, nativeOn: false, dev: false, storage: null, on: false },
    {
      name: "storage switch in a browser",
      native: false,
      nativeOn: false,
      dev: false,
      storage: "1",
      on: true,
      sink: "console",
    },
    {
      name: "storage switch with the native flag off: hotkey on, writes go to the file",
      native: true,
      nativeOn: false,
      dev: false,
      storage: "1",
      on: true,
      sink: "file",
    },
    {
      name: "storage value other than exactly 1",
      native: false,
      nativeOn: false,
      dev: false,
      storage: "true",
      on: false,
    },
    { name: "storage value with spaces", native: false, nativeOn: false, dev: false, storage: " 1", on: false },
    { name: "development build", native: false, nativeOn: false, dev: true, storage: null, on: true, sink: "console" },
  ])("$name", async ({ native, nativeOn, dev, storage, on, sink }) => {
    const { setup, deps, win, emitted } = setupWith({
      native: () => native,
      devBuild: dev,
      storageSwitch: () => storage,
      nativeSwitch: vi.fn(async () => nativeOn),
    });
    await setup();
    expect(deps.nativeSwitch).toHaveBeenCalledTimes(native ? 1 : 0);
    // The start-up marks go to the native side only when it has the flag on:
    // it refuses them otherwise.
    expect(deps.handOffMarks).toHaveBeenCalledTimes(nativeOn ? 1 : 0);
    expect(win.listeners).toHaveLength(on ? 1 : 0);
    expect(win.target.__perfReport?.()).toBe(on ? "REPORT" : undefined);
    if (!on) {
      expect(deps.loadReporter).not.toHaveBeenCalled();
      return;
    }
    expect(win.listeners[0]).toMatchObject({ type: "keydown", capture: true });
    win.listeners[0]!.listener(key({ ctrlKey: true, altKey: true, shiftKey: true, code: "KeyP", key: "P" }));
    expect(emitted).toEqual([sink]);
  });

  it("runs once however often it is started", async () => {
    const { setup, win, deps } = setupWith({ devBuild: true });
    await Promise.all([setup(), setup()]);
    await setup();
    expect(win.listeners).toHaveLength(1);
    expect(deps.loadReporter).toHaveBeenCalledTimes(1);
  });

  it("a report module that cannot load leaves the page without hotkey and without a rejection", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { setup, win } = setupWith({
      devBuild: true,
      loadReporter: () => Promise.reject(new Error("chunk missing")),
    });
    await expect(setup()).resolves.toBeUndefined();
    expect(win.listeners).toHaveLength(0);
    expect(win.target.__perfReport).toBeUndefined();
    expect(warn).toHaveBeenCalledWith(expect.stringMatching(/^\[perf\]/), expect.any(Error));
    warn.mockRestore();
  });
});

describe("report hotkey", () => {
  it.each([
    [{ ctrlKey: true, altKey: true, shiftKey: true, code: "KeyP", key: "P" }, true],
    [{ ctrlKey: true, altKey: true, shiftKey: true, code: "KeyR", key: "p" }, true], // another layout
    [{ ctrlKey: true, altKey: true, shiftKey: true, code: "KeyP", key: "π" }, true], // Alt-produced glyph
    [{ ctrlKey: true, altKey: true, shiftKey: true, code: "", key: "P" }, true],
    [{ ctrlKey: true, altKey: true, shiftKey: false, code: "KeyP", key: "p" }, false],
    [{ ctrlKey: true, altKey: false, shiftKey: true, code: "KeyP", key: "P" }, false],
    [{ ctrlKey: false, altKey: true, shiftKey: true, code: "KeyP", key: "P" }, false],
    [{ ctrlKey: true, altKey: true, shiftKey: true, code: "KeyO", key: "O" }, false],
  ])("%j → %s", (fields, expected) => {
    expect(isPerfHotkey(key(fields))).toBe(expected);
  });

  it("the hotkey is swallowed; other keys pass on untouched", async () => {
    const { setup, win, emitted } = setupWith({ devBuild: true });
    await setup();
    const handler = win.listeners[0]!.listener;
    const other = key({ ctrlKey: true, shiftKey: true, code: "KeyP", key: "P" });
    handler(other);
    expect(other.preventDefault).not.toHaveBeenCalled();
    expect(other.stopPropagation).not.toHaveBeenCalled();
    const hit = key({ ctrlKey: true, altKey: true, shiftKey: true, code: "KeyP", key: "p" });
    handler(hit);
    expect(hit.preventDefault).toHaveBeenCalled();
    expect(hit.stopPropagation).toHaveBeenCalled();
    expect(emitted).toEqual(["console"]);
  });
});

describe("native diagnostic commands", () => {
  beforeEach(() => vi.resetModules());
  afterEach(() => {
    vi.restoreAllMocks();
    delete (globalThis as { window?: unknown }).window;
  });

  function host(answer: (cmd: string, args: Record<string, unknown>) => unknown) {
    const calls: string[] = [];
    const fake: RavloHost = {
      windowLabel: "main",
      invoke: async (cmd, args = {}) => {
        calls.push(`${cmd} ${JSON.stringify(args)}`);
        return answer(cmd, args);
      },
      listen: async () => () => undefined,
    };
    (globalThis as { window?: unknown }).window = { __RAVLO_HOST__: fake };
    return calls;
  }

  it.each([
    { name: "native flag on", answer: () => true, expected: true, warns: false },
    { name: "native flag off", answer: () => false, expected: false, warns: false },
    { name: "a non-boolean answer", answer: () => "yes", expected: false, warns: false },
    {
      name: "a failed call",
      answer: () => {
        throw "dispatcher gone";
      },
      expected: false,
      warns: true,
    },
  ])("isPerfDiagnosticEnabled: $name", async ({ answer, expected, warns }) => {
    const calls = host(answer);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { isPerfDiagnosticEnabled } = await import("./perfDiagnostics");
    expect(await isPerfDiagnosticEnabled()).toBe(expected);
    expect(calls).toEqual(["is_perf_diagnostic_enabled {}"]);
    if (warns) expect(warn).toHaveBeenCalledWith("[perf] 诊断模式查询失败（按未开启处理）:", "dispatcher gone");
    else expect(warn).not.toHaveBeenCalled();
  });

  it("isPerfDiagnosticEnabled asks nothing outside the program", async () => {
    const { isPerfDiagnosticEnabled } = await import("./perfDiagnostics");
    expect(await isPerfDiagnosticEnabled()).toBe(false);
  });

  it("writePerfReport hands the text over and passes the native refusal text up", async () => {
    const calls = host((_cmd, args) => {
      if (args.contents === "refuse") throw "诊断模式未启用（请以 RAVLO_DEV_PERF=1 启动）";
      return "/home/u/.local/share/com.ravlo.md/logs/perf-1700000000.txt";
    });
    const { writePerfReport } = await import("./reportFile");
    await expect(writePerfReport("text")).resolves.toBe("/home/u/.local/share/com.ravlo.md/logs/perf-1700000000.txt");
    await expect(writePerfReport("refuse")).rejects.toBe("诊断模式未启用（请以 RAVLO_DEV_PERF=1 启动）");
    expect(calls).toEqual(['write_perf_report {"contents":"text"}', 'write_perf_report {"contents":"refuse"}']);
  });
});
