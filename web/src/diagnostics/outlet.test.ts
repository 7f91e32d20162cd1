import { afterEach, describe, expect, it, vi } from "vitest";
import { createPerfOutlet, type PerfOutletDeps } from "./outlet";

function outletWith(overrides: { reportText?: () => string; writeReport?: (text: string) => Promise<string> } = {}) {
  const deps = {
    reportText: vi.fn(overrides.reportText ?? (() => "REPORT")),
    writeReport: vi.fn(overrides.writeReport ?? (async (_text: string) => "/logs/perf-1.txt")),
    showSuccess: vi.fn(),
    showError: vi.fn(),
    translate: (key: string, values?: Record<string, unknown>) => (values ? `${key} ${JSON.stringify(values)}` : key),
    logError: vi.fn(),
  } satisfies PerfOutletDeps;
  return { outlet: createPerfOutlet(deps), deps };
}

afterEach(() => vi.restoreAllMocks());

describe("performance report sinks", () => {
  it("file: writes the report and shows the answered path for 8 seconds", async () => {
    const info = vi.spyOn(console, "info").mockImplementation(() => undefined);
    const { outlet, deps } = outletWith();
    await outlet.emitReport("file");
    expect(deps.writeReport).toHaveBeenCalledWith("REPORT");
    expect(deps.showSuccess).toHaveBeenCalledWith('editor:core.perfReportSaved {"path":"/logs/perf-1.txt"}', 8);
    expect(info).toHaveBeenCalledWith("[perf] 报告已写入:", "/logs/perf-1.txt");
    expect(deps.showError).not.toHaveBeenCalled();
  });

  it("file: a refusal is logged and shown as an error, and does not reject", async () => {
    const refusal = "诊断模式未启用（请以 RAVLO_DEV_PERF=1 启动）";
    const { outlet, deps } = outletWith({ writeReport: () => Promise.reject(refusal) });
    await expect(outlet.emitReport("file")).resolves.toBeUndefined();
    expect(deps.logError).toHaveBeenCalledWith("perfOutlet", "性能报告写入失败", refusal);
    expect(deps.showError).toHaveBeenCalledWith("editor:core.perfReportFailed", 8);
    expect(deps.showSuccess).not.toHaveBeenCalled();
  });

  it("console: one log line with the report, no file and no message", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => undefined);
    const { outlet, deps } = outletWith();
    await outlet.emitReport("console");
    expect(log).toHaveBeenCalledTimes(1);
    expect(log).toHaveBeenCalledWith("REPORT");
    expect(deps.writeReport).not.toHaveBeenCalled();
    expect(deps.showSuccess).not.toHaveBeenCalled();
    expect(deps.showError).not.toHaveBeenCalled();
  });

  it("the report is assembled anew for every request", async () => {
    vi.spyOn(console, "info").mockImplementation(() => undefined);
    let n = 0;
    const { outlet, deps } = outletWith({ reportText: () => `REPORT ${++n}` });
    await outlet.emitReport("file");
    await outlet.emitReport("file");
    expect(deps.writeReport.mock.calls).toEqual([["REPORT 1"], ["REPORT 2"]]);
  });
});
