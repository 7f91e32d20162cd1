// Stage timings of the editor for the performance report: per stage the
// number of samples, their total, the largest and the latest. Recording is a
// map update, so callers time their stages whether or not a report is ever made.
import { markMilestone } from "../base/milestones";

export interface StageStats {
  count: number;
  totalMs: number;
  maxMs: number;
  lastMs: number;
}

const stages = new Map<string, StageStats>();

/** One sample with when it ended, on the page clock. */
export interface StageSample {
  name: string;
  end: number;
  ms: number;
}

// The samples in the order they ended, kept only while a benchmark asks for
// them (to name the stages inside the page's longest task).
let timeline: StageSample[] | null = null;

/** Starts (or, with false, stops and drops) the record of samples in time order. */
export function keepStageTimeline(on: boolean): void {
  timeline = on ? [] : null;
}

/** The samples recorded since the last call, oldest first. */
export function takeStageTimeline(): StageSample[] {
  const taken = timeline ?? [];
  if (timeline) timeline = [];
  return taken;
}

/** Adds one sample to the named stage; negative and non-finite samples are dropped. */
export function recordStageTiming(name: string, ms: number): void {
  if (!Number.isFinite(ms) || ms < 0) return;
  timeline?.push({ name, end: performance.now(), ms });
  const stats = stages.get(name);
  if (!stats) {
    stages.set(name, { count: 1, totalMs: ms, maxMs: ms, lastMs: ms });
    return;
  }
  stats.count += 1;
  stats.totalMs += ms;
  stats.maxMs = Math.max(stats.maxMs, ms);
  stats.lastMs = ms;
}

/**
 * Runs `body` and records its duration under `name`, also when it throws or
 * its promise rejects; the body's answer or failure passes through unchanged.
 */
export function timeStage<T>(name: string, body: () => T): T {
  const started = performance.now();
  const done = () => recordStageTiming(name, performance.now() - started);
  let result: T;
  try {
    result = body();
  } catch (e) {
    done();
    throw e;
  }
  if (result && typeof (result as { then?: unknown }).then === "function") {
    return (result as unknown as PromiseLike<unknown>).then(
      (value) => {
        done();
        return value;
      },
      (reason) => {
        done();
        throw reason;
      },
    ) as unknown as T;
  }
  done();
  return result;
}

/** Records the first time a milestone is reached, on the page clock. */
export function milestone(name: string): void {
  markMilestone(name);
}

export function getStageTimings(): ReadonlyMap<string, Readonly<StageStats>> {
  return stages;
}

/** Forgets every sample (tests). */
export function resetStageTimings(): void {
  stages.clear();
}
