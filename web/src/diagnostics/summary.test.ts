import { afterEach, describe, expect, it, vi } from "vitest";
import type { RavloHost } from "../bridge/host";
import { formatPerfSummary, MILESTONE_ORDER, STAGE_ORDER } from "./summary";
import type { StageStats } from "./stages";

const stats = (count: number, totalMs: number, maxMs: number, lastMs: number): StageStats => ({
  count,
  totalMs,
  maxMs,
  lastMs,
});

describe("formatPerfSummary", () => {
  it("lists reached milestones in boot order, then the missing ones, then measured stages", () => {
    const milestones = new Map([
      ["boot.ready", 210.5],
      ["boot.processStart", -1200],
      ["not.a.boot.step", 1],
    ]);
    const stages = new Map([
      ["parse.astToPm", stats(3, 30, 15.126, 5)],
      ["session.total", stats(1, 1234.5, 1234.5, 1234.5)],
      ["custom.stage", stats(1, 1, 1, 1)],
    ]);
    const lines = formatPerfSummary(milestones, stages).split("\n");
    expect(lines.slice(0, 4)).toEqual([
      "── 启动里程碑（自导航开始的累计时刻；负值 = 发生在导航之前）──",
      "boot.processStart    -1200.00ms",
      "boot.ready           210.50ms",
      "未到达（不代表很快）: boot.rustSetup, boot.entryLoad, boot.preferences, boot.platform, boot.render, boot.firstPaint, boot.shell, boot.editorReady, boot.documentPainted",
    ]);
    expect(lines.slice(4, 7)).toEqual([
      "── 阶段耗时 ──",
      "session.total        n=   1  avg 1234.50ms  max 1234.50ms  last 1234.50ms",
      "parse.astToPm        n=   3  avg 10.00ms  max 15.13ms  last 5.00ms",
    ]);
    expect(lines[7]).toMatch(/^未测到（不代表很快）: session\.plugins, /);
    expect(lines[7]).not.toContain("session.total");
    expect(lines[7]).not.toContain("parse.astToPm");
    expect(lines).toHaveLength(8);
    expect(lines.join("\n")).not.toContain("custom.stage");
  });

  it("says （无） when every stage was measured and drops the missing-milestone line when all were reached", () => {
    const milestones = new Map(MILESTONE_ORDER.map((name, i) => [name, i] as [string, number]));
    const stages = new Map(STAGE_ORDER.map((name) => [name, stats(1, 2, 2, 2)] as [string, StageStats]));
    const text = formatPerfSummary(milestones, stages);
    expect(text).not.toContain("未到达");
    expect(text.endsWith("\n未测到（不代表很快）: （无）")).toBe(true);
  });
});

describe("native start-up on the page's time line", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    vi.resetModules();
    delete (globalThis as { window?: unknown }).window;
  });

  it.each([
    {
      name: "set-up finished: both native milestones, process start before the navigation",
      answer: { processElapsedMs: 1500, setupElapsedMs: 400 },
      clock: [280, 320],
      lines: ["boot.processStart    -1200.00ms", "boot.rustSetup       -800.00ms"],
      missing: /^未到达（不代表很快）: boot\.entryLoad/,
    },
    {
      name: "set-up still running: no set-up milestone, reported as not reached",
      answer: { processElapsedMs: 90, setupElapsedMs: null },
      clock: [40, 41],
      lines: ["boot.processStart    -49.50ms"],
      missing: /^未到达（不代表很快）: boot\.rustSetup, boot\.entryLoad/,
    },
  ])("$name", async ({ answer, clock, lines, missing }) => {
    const host: RavloHost = { windowLabel: "main", invoke: async () => answer, listen: async () => () => undefined };
    (globalThis as { window?: unknown }).window = { __RAVLO_HOST__: host };
    const now = vi.spyOn(performance, "now");
    for (const t of clock) now.mockReturnValueOnce(t);
    const { fetchBootTiming } = await import("../bridge/commands");
    const { recordNativeBootMilestones } = await import("../base/milestones");
    const { formatPerfSummary: format } = await import("./summary");
    recordNativeBootMilestones(await fetchBootTiming());
    const report = format().split("\n");
    expect(report.slice(1, 1 + lines.length)).toEqual(lines);
    expect(report[1 + lines.length]).toMatch(missing);
  });
});
