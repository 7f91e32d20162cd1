// Boot milestones on the page clock (zero = start of navigation); the first
// record of a name wins.

const milestones = new Map<string, number>();

/** Told of each milestone as it is recorded; set only in diagnostic mode. */
let watcher: (() => void) | null = null;

export function markMilestone(name: string, time: number = performance.now()): void {
  if (!Number.isFinite(time) || milestones.has(name)) return;
  milestones.set(name, time);
  watcher?.();
}

/** Diagnostic mode: `listener` is called after each milestone recorded from now on. */
export function watchMilestones(listener: () => void): void {
  watcher = listener;
}

export function getMilestones(): ReadonlyMap<string, number> {
  return milestones;
}

export interface NativeBootTiming {
  processElapsedMs: number;
  setupElapsedMs: number | null;
  invokeMidpointMs: number;
}

/** Places the native process start and set-up end on the page clock. */
export function recordNativeBootMilestones(timing: NativeBootTiming | null, mark = markMilestone): void {
  if (!timing) return;
  if (timing.setupElapsedMs !== null)
    mark("boot.rustSetup", timing.setupElapsedMs - timing.processElapsedMs + timing.invokeMidpointMs);
  mark("boot.processStart", timing.invokeMidpointMs - timing.processElapsedMs);
}

/** Notes the latest time of a recurring step on the page's performance time line (the benchmarks read it). */
export function markLatest(name: string): void {
  if (typeof performance === "undefined" || typeof performance.mark !== "function") return;
  performance.clearMarks(name);
  performance.mark(name);
}
