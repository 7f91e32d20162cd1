// Diagnostic mode: the page's start-up marks are handed to the native side,
// which writes them to its error stream beside the start's own steps, so that
// a start with nothing attached to the page (as a user starts the program)
// can be timed from outside. The marks go in batches, a moment after the
// first of each batch, so the start is not interrupted for each one.
import { getMilestones, watchMilestones } from "../base/milestones";
import { invoke } from "../bridge/host";

/** How long after a new mark its batch is sent. */
export const HAND_OFF_DELAY_MS = 300;

/** Names the native side takes: no space or line break. */
const PLAIN_NAME = /^[A-Za-z0-9._-]{1,100}$/;

export interface MarkHandOffDeps {
  milestones(): ReadonlyMap<string, number>;
  /** The page's performance marks, in the order they were taken. */
  performanceMarks(): ReadonlyArray<{ name: string; startTime: number }>;
  /** Calls `listener` after each new milestone or performance mark. */
  watch(listener: () => void): void;
  send(marks: Array<[string, number]>): Promise<unknown>;
  later(task: () => void, ms: number): void;
}

/**
 * Starts the hand-off: the milestones (every name) and the performance marks
 * named boot.* (the first of each name; a milestone of the same name wins),
 * each sent once, on the page's clock (boot.processStart places the
 * process's start on it).
 */
export function startMarkHandOff(d: MarkHandOffDeps): void {
  const sent = new Set<string>();
  let waiting = false;
  const flush = () => {
    waiting = false;
    const fresh = new Map<string, number>();
    for (const [name, time] of d.milestones()) if (!sent.has(name)) fresh.set(name, time);
    for (const m of d.performanceMarks())
      if (m.name.startsWith("boot.") && !sent.has(m.name) && !fresh.has(m.name) && !d.milestones().has(m.name))
        fresh.set(m.name, m.startTime);
    const batch = [...fresh].filter(([name, time]) => PLAIN_NAME.test(name) && Number.isFinite(time));
    if (!batch.length) return;
    for (const [name] of batch) sent.add(name);
    // Diagnostics only: a refusal costs the benchmark its figures, not the page anything.
    d.send(batch).catch(() => {});
  };
  const soon = () => {
    if (waiting) return;
    waiting = true;
    d.later(flush, HAND_OFF_DELAY_MS);
  };
  d.watch(soon);
  soon();
}

export function startPageMarkHandOff(): void {
  startMarkHandOff({
    milestones: getMilestones,
    performanceMarks: () => performance.getEntriesByType("mark"),
    watch: (listener) => {
      watchMilestones(listener);
      try {
        new PerformanceObserver(listener).observe({ type: "mark" });
      } catch {
        /* no observer: the milestones still send each batch */
      }
    },
    send: (marks) => invoke("note_page_marks", { marks }),
    later: (task, ms) => void setTimeout(task, ms),
  });
}
