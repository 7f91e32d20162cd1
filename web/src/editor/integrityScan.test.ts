import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  createIntegrityScanScheduler,
  describeIntegrityScan,
  integrityScanReporter,
  type IntegrityScanReport,
  type IntegrityVerifier,
} from "./integrityScan";
import type { IntegrityVerdict } from "./integrity";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** A stored text: its Markdown, null when there is none to read, or the error its read fails with. */
type Stored = string | null | Error;

/** Texts holding "BAD" are corrupt, "THROW" makes the check fail; the rest are healthy. */
const verdictOf = async (text: string): Promise<IntegrityVerdict> => {
  if (text.includes("THROW")) throw new Error("check failed");
  return text.includes("BAD") ? { corrupt: true, detail: `lost:${text}` } : { corrupt: false, detail: "ok" };
};

function world(stored: Record<string, Stored>) {
  const input = new EventTarget();
  const reads: Array<{ id: string; at: number }> = [];
  const marks = new Map<string, string>();
  const reports: IntegrityScanReport[] = [];
  const scheduler = createIntegrityScanScheduler({
    listDocumentIds: async () => Object.keys(stored),
    async readContent(id) {
      reads.push({ id, at: Date.now() });
      const value = stored[id];
      if (value instanceof Error) throw value;
      return value ?? null;
    },
    markSuspect: (id, detail) => marks.set(id, detail),
    inputTarget: input,
  });
  const start = (shownId: string | null = null, verifier: IntegrityVerifier = verdictOf) =>
    scheduler.start(
      verifier,
      () => shownId,
      (r) => reports.push(r),
    );
  const press = () => input.dispatchEvent(new Event("keydown"));
  return { scheduler, start, press, reads, marks, reports, readIds: () => reads.map((r) => r.id) };
}

describe("waiting for the user to pause", () => {
  it.each([
    // name, times of input (ms after the start), earliest and latest first read
    ["no input: the first idle moment", [], 300, 300],
    ["input at the start: 1.5 s after it", [0], 1500, 1500],
    ["input just before the idle moment: 1.5 s after that input", [250], 1750, 1750],
    // (a wait begun just before the 8 s are up still runs its course)
    [
      "input that never stops: once 8 s have passed since waiting began",
      Array.from({ length: 100 }, (_, i) => i * 200),
      8000,
      9500,
    ],
  ])("%s", async (_name, inputs, earliest, latest) => {
    const w = world({ a: "text" });
    w.start();
    for (let t = 0; t < 10_000 && w.reads.length === 0; t += 50) {
      if ((inputs as number[]).includes(t)) w.press();
      await vi.advanceTimersByTimeAsync(50);
    }
    expect(w.reads[0].at).toBeGreaterThanOrEqual(earliest);
    expect(w.reads[0].at).toBeLessThanOrEqual(latest);
  });

  it("checks the documents one by one with a pause after each verified one, leaving out the shown one", async () => {
    const w = world({ a: "one", shown: "two", b: "three", c: "four" });
    w.start("shown");
    await vi.advanceTimersByTimeAsync(300);
    expect(w.readIds()).toEqual(["a"]);
    await vi.advanceTimersByTimeAsync(49);
    expect(w.readIds()).toEqual(["a"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(w.readIds()).toEqual(["a", "b"]);
    await vi.advanceTimersByTimeAsync(100);
    expect(w.readIds()).toEqual(["a", "b", "c"]);
    expect(w.reports).toHaveLength(1);
  });
});

describe("results", () => {
  it("a text that cannot be read, is missing or fails its check counts as unverified, not as a suspect", async () => {
    const w = world({ gone: null, locked: new Error("denied"), odd: "THROW", fine: "text" });
    w.start();
    await vi.advanceTimersByTimeAsync(1000);
    expect(w.reports).toEqual([
      { stopped: false, verified: 1, unverified: 3, remaining: 0, suspects: [], newSuspects: 0 },
    ]);
    expect(w.marks.size).toBe(0);
    expect(w.scheduler.results().unverified.sort()).toEqual(["gone", "locked", "odd"]);
  });

  it("publishes corrupt documents as suspect marks with their detail", async () => {
    const w = world({ a: "fine", b: "BAD one", c: "BAD two" });
    w.start();
    await vi.advanceTimersByTimeAsync(1000);
    expect([...w.marks]).toEqual([
      ["b", "lost:BAD one"],
      ["c", "lost:BAD two"],
    ]);
    expect(w.reports[0]).toMatchObject({
      stopped: false,
      verified: 3,
      newSuspects: 2,
      suspects: [{ id: "b" }, { id: "c" }],
    });
  });

  it("a stop ends the run at once; the next start goes on with the documents not judged and adds to what was found", async () => {
    let release: (() => void) | null = null;
    // The third check waits until the test lets it answer.
    const verifier: IntegrityVerifier = (text) =>
      text === "held"
        ? new Promise((resolve) => (release = () => resolve({ corrupt: false, detail: "ok" })))
        : verdictOf(text);
    const w = world({ a: "BAD a", b: "fine", c: "held", d: "BAD d" });
    w.start(null, verifier);
    await vi.advanceTimersByTimeAsync(1000);
    expect(w.readIds()).toEqual(["a", "b", "c"]);
    w.scheduler.stop();
    release!();
    await vi.advanceTimersByTimeAsync(0);
    // The check that answered after the stop counts for nothing.
    expect(w.reports).toEqual([
      {
        stopped: true,
        verified: 2,
        unverified: 0,
        remaining: 2,
        suspects: [{ id: "a", detail: "lost:BAD a" }],
        newSuspects: 1,
      },
    ]);

    w.start();
    await vi.advanceTimersByTimeAsync(1000);
    expect(w.readIds()).toEqual(["a", "b", "c", "c", "d"]);
    expect(w.reports[1]).toEqual({
      stopped: false,
      verified: 4,
      unverified: 0,
      remaining: 0,
      suspects: [
        { id: "a", detail: "lost:BAD a" },
        { id: "d", detail: "lost:BAD d" },
      ],
      newSuspects: 1,
    });
    expect(w.scheduler.results()).toMatchObject({ complete: true, attempts: 2 });
  });

  it("a newer start supersedes a run still waiting, which then reports nothing", async () => {
    const w = world({ a: "fine" });
    w.start();
    await vi.advanceTimersByTimeAsync(200);
    w.start();
    await vi.advanceTimersByTimeAsync(200);
    expect(w.reads).toEqual([]);
    await vi.advanceTimersByTimeAsync(100);
    expect(w.readIds()).toEqual(["a"]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(w.reports).toHaveLength(1);
    expect(w.scheduler.results().attempts).toBe(1);
  });

  it("a scan that reached its end is not run again in this page", async () => {
    const w = world({ a: "fine" });
    w.start();
    await vi.advanceTimersByTimeAsync(1000);
    w.start();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(w.readIds()).toEqual(["a"]);
    expect(w.reports).toHaveLength(1);
  });

  it("a failing listing is logged and leaves the scan to a later start", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const reports: IntegrityScanReport[] = [];
    let fail = true;
    const scheduler = createIntegrityScanScheduler({
      listDocumentIds: async () => {
        if (fail) throw new Error("index unreadable");
        return ["a"];
      },
      readContent: async () => "fine",
      markSuspect: () => undefined,
      inputTarget: null,
    });
    scheduler.start(
      verdictOf,
      () => null,
      (r) => reports.push(r),
    );
    await vi.advanceTimersByTimeAsync(1000);
    expect(error).toHaveBeenCalledWith("[integrityScanScheduler]", "扫描失败", expect.any(Error));
    expect(reports).toEqual([]);
    fail = false;
    scheduler.start(
      verdictOf,
      () => null,
      (r) => reports.push(r),
    );
    await vi.advanceTimersByTimeAsync(1000);
    expect(reports).toMatchObject([{ stopped: false, verified: 1 }]);
  });
});

describe("reports", () => {
  const base: IntegrityScanReport = {
    stopped: false,
    verified: 0,
    unverified: 0,
    remaining: 0,
    suspects: [],
    newSuspects: 0,
  };
  const two = [
    { id: "a", detail: "x" },
    { id: "b", detail: "y" },
  ];
  it.each<[string, Partial<IntegrityScanReport>, "error" | "warn" | "info", string, number | null]>([
    [
      "new suspects",
      { verified: 5, suspects: two, newSuspects: 1 },
      "error",
      "存量文档完整性扫描：2 篇内容无法被正确读回",
      2,
    ],
    [
      "suspects known before",
      { verified: 5, suspects: two },
      "error",
      "存量文档完整性扫描：2 篇内容无法被正确读回",
      null,
    ],
    [
      "suspects, stopped",
      { stopped: true, verified: 3, remaining: 4, suspects: two, newSuspects: 2 },
      "error",
      "存量文档完整性扫描：2 篇内容无法被正确读回（扫描未完成，后续文档尚未检查）",
      2,
    ],
    [
      "stopped without suspects",
      { stopped: true, verified: 3, remaining: 4 },
      "warn",
      "存量文档完整性扫描未完成（被打断）：已校验 3 篇未见异常，另有 4 篇**尚未检查**。内容健康与否未知。",
      null,
    ],
    [
      "nothing verified",
      { unverified: 2 },
      "warn",
      "存量文档完整性扫描未能完成：2 篇未能校验、0 篇成功。内容健康与否**未知**",
      null,
    ],
    ["nothing to check", {}, "info", "存量文档完整性扫描：没有可校验的文档", null],
    ["clean", { verified: 4 }, "info", "存量文档完整性扫描完成：4 篇全部健康", null],
    [
      "clean with some unverified",
      { verified: 4, unverified: 1 },
      "info",
      "存量文档完整性扫描完成：4 篇全部健康（另有 1 篇未能校验）",
      null,
    ],
  ])("%s", (_name, report, level, line, toastCount) => {
    expect(describeIntegrityScan({ ...base, ...report })).toEqual({ level, line, toastCount });
  });

  it("the reporter logs the line and shows the toast only for new suspects", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const info = vi.spyOn(console, "info").mockImplementation(() => undefined);
    const toasts: number[] = [];
    const report = integrityScanReporter((count) => toasts.push(count));
    report({ ...base, verified: 2, suspects: two, newSuspects: 2 });
    report({ ...base, verified: 2 });
    expect(error).toHaveBeenCalledWith("[integrityScanScheduler]", "存量文档完整性扫描：2 篇内容无法被正确读回");
    expect(info).toHaveBeenCalledWith("[integrityScanScheduler]", "存量文档完整性扫描完成：2 篇全部健康");
    expect(toasts).toEqual([2]);
  });
});
