import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DiskBaselines } from "./diskState";
import { DiskWatcher } from "./diskWatcher";
import { createFileRepository } from "./fileRepository";
import { fnv1aHex } from "./hash";
import { MemoryFiles } from "./testing/memoryFiles";

const DOC = "/w/a.md";

function setup(text = "hello") {
  const files = new MemoryFiles();
  files.put(DOC, text);
  const baselines = new DiskBaselines();
  baselines.recordBaselineFromText("d", text);
  const repo = createFileRepository({ files, baselines, keepBackups: () => false });
  const alerts: Array<[string, string]> = [];
  const watcher = new DiskWatcher({
    baselines,
    readDiskMeta: repo.readDiskMeta,
    readDiskSnapshot: repo.readDiskSnapshot,
    probeExists: repo.probeExists,
    onDiskAlert: (id, reason) => alerts.push([id, reason]),
    now: () => Date.now(),
  });
  const times = (op: "stat" | "readText") => files.log.filter((l) => l === `${op} ${DOC}`).length;
  return { files, baselines, watcher, alerts, times };
}

// Lets the awaited file calls of a check finish.
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers({ now: 0 }));
afterEach(() => vi.useRealTimers());

describe("disk watcher", () => {
  it("backs off from 2 s to 6 s while nothing changes and hashes again after 30 s", async () => {
    const { files, watcher } = setup();
    const metaReads: number[] = [];
    const hashReads: number[] = [];
    const stat = files.stat.bind(files);
    const read = files.readText.bind(files);
    files.stat = (p) => (metaReads.push(Date.now()), stat(p));
    files.readText = (p) => (hashReads.push(Date.now()), read(p));
    watcher.watch("d", DOC);
    await settle();
    for (let t = 0; t < 40_000; t += 500) await vi.advanceTimersByTimeAsync(500);
    watcher.stop();
    expect(metaReads).toEqual([
      0,
      2000,
      4000,
      6000,
      8000, // four skips at 2 s, then the interval doubles
      12000,
      16000,
      20000,
      24000, // four at 4 s, then capped at 6 s
      30000, // 30 s since the last full check: hash again, back to 2 s
      32000,
      34000,
      36000,
      38000,
    ]);
    expect(hashReads).toEqual([0, 30000]);
  });

  it("reports an outside edit once, at the next metadata change", async () => {
    const { files, watcher, alerts } = setup();
    watcher.watch("d", DOC);
    await vi.advanceTimersByTimeAsync(5_000);
    files.put(DOC, "edited outside");
    await vi.advanceTimersByTimeAsync(2_000);
    expect(alerts).toEqual([["d", "diverged"]]);
    await vi.advanceTimersByTimeAsync(40_000);
    expect(alerts).toEqual([["d", "diverged"]]);
  });

  it("is quiet about the page's own save, during and after the write", async () => {
    const { files, baselines, watcher, alerts } = setup();
    watcher.watch("d", DOC);
    await settle();
    const end = baselines.beginWrite("d", fnv1aHex("saved by me"));
    files.put(DOC, "saved by me");
    await vi.advanceTimersByTimeAsync(2_000);
    end();
    baselines.recordBaselineFromText("d", "saved by me");
    files.put(DOC, "saved by me");
    await vi.advanceTimersByTimeAsync(10_000);
    expect(alerts).toEqual([]);
  });

  it("reports a deleted file once, and a change after it is restored", async () => {
    const { files, watcher, alerts } = setup();
    watcher.watch("d", DOC);
    await settle();
    files.files.delete(DOC);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(alerts).toEqual([["d", "unreachable"]]);
    files.put(DOC, "hello");
    await vi.advanceTimersByTimeAsync(2_000);
    files.put(DOC, "changed again");
    await vi.advanceTimersByTimeAsync(2_000);
    expect(alerts).toEqual([
      ["d", "unreachable"],
      ["d", "diverged"],
    ]);
  });

  it("stays quiet while the page itself moves the file", async () => {
    const { files, baselines, watcher, alerts } = setup();
    watcher.watch("d", DOC);
    await settle();
    baselines.markMoving("d");
    files.files.delete(DOC);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(alerts).toEqual([]);
  });

  it("checks nothing while paused and checks at once on resume", async () => {
    const { watcher, times } = setup();
    watcher.watch("d", DOC);
    await settle();
    watcher.pause();
    const before = times("stat");
    await vi.advanceTimersByTimeAsync(20_000);
    expect(times("stat")).toBe(before);
    watcher.resume();
    await settle();
    expect(times("stat")).toBe(before + 1);
  });

  it("drops a check still on its way when another file is watched", async () => {
    const { files, watcher, alerts } = setup();
    files.put("/w/b.md", "other");
    watcher.watch("d", DOC);
    files.put(DOC, "edited");
    watcher.watch("e", "/w/b.md");
    await vi.advanceTimersByTimeAsync(10_000);
    expect(alerts).toEqual([]);
  });
});
