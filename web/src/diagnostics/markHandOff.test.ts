import { describe, expect, it } from "vitest";
import { HAND_OFF_DELAY_MS, startMarkHandOff } from "./markHandOff";

function harness() {
  const milestones = new Map<string, number>();
  const marks: Array<{ name: string; startTime: number }> = [];
  const sent: Array<Array<[string, number]>> = [];
  const timers: Array<{ task: () => void; ms: number }> = [];
  let listener = () => {};
  startMarkHandOff({
    milestones: () => milestones,
    performanceMarks: () => marks,
    watch: (l) => void (listener = l),
    send: async (batch) => void sent.push(batch),
    later: (task, ms) => void timers.push({ task, ms }),
  });
  const runTimers = () => {
    for (const t of timers.splice(0)) {
      expect(t.ms).toBe(HAND_OFF_DELAY_MS);
      t.task();
    }
  };
  const milestone = (name: string, t: number) => (milestones.set(name, t), listener());
  const mark = (name: string, t: number) => (marks.push({ name, startTime: t }), listener());
  return { milestones, marks, sent, timers, runTimers, milestone, mark };
}

describe("start-up marks handed to the native side", () => {
  it("sends what was there before it started, then each later mark once, a batch per delay", () => {
    const h = harness();
    h.milestones.set("boot.entryLoad", 40);
    h.marks.push({ name: "boot.copyPlaced", startTime: 52.5 });
    h.milestone("boot.firstPaint", 90);
    h.mark("boot.chunkRequested", 95);
    // One timer however many marks came meanwhile.
    expect(h.timers).toHaveLength(1);
    h.runTimers();
    expect(h.sent).toEqual([
      [
        ["boot.entryLoad", 40],
        ["boot.firstPaint", 90],
        ["boot.copyPlaced", 52.5],
        ["boot.chunkRequested", 95],
      ],
    ]);
    h.milestone("boot.processStart", -400);
    h.mark("boot.chunkRequested", 300); // taken again: already sent
    h.runTimers();
    expect(h.sent.slice(1)).toEqual([[["boot.processStart", -400]]]);
    // Nothing new: no call at all.
    h.mark("boot.chunkRequested", 500);
    h.runTimers();
    expect(h.sent).toHaveLength(2);
  });

  it("sends the first mark of a name, a milestone before a mark of its name, and only names the native side takes", () => {
    const h = harness();
    h.mark("boot.step.react", 10);
    h.mark("boot.step.react", 20);
    h.mark("boot.firstPaint", 5);
    h.milestone("boot.firstPaint", 7);
    h.mark("open.found", 30); // not a start-up mark
    h.milestone("boot.bad name", 8);
    h.mark("boot.line\nbreak", 9);
    h.milestone("boot.documentPainted", 11);
    h.runTimers();
    expect(h.sent).toEqual([
      [
        ["boot.firstPaint", 7],
        ["boot.documentPainted", 11],
        ["boot.step.react", 10],
      ],
    ]);
  });
});
