import { beforeEach, describe, expect, it } from "vitest";
import { getStageTimings, recordStageTiming, resetStageTimings, timeStage } from "./stages";

beforeEach(resetStageTimings);

describe("stage timings", () => {
  it("keeps count, total, maximum and last; unusable samples leave no trace", () => {
    for (const ms of [4, 10, -1, Number.NaN, Number.POSITIVE_INFINITY, 2]) recordStageTiming("save.leave", ms);
    recordStageTiming("gate.verify", -3);
    expect(getStageTimings().get("save.leave")).toEqual({ count: 3, totalMs: 16, maxMs: 10, lastMs: 2 });
    expect(getStageTimings().has("gate.verify")).toBe(false);
  });

  it("times a stage that answers, throws or rejects, passing the outcome through", async () => {
    expect(timeStage("serialize.full", () => 7)).toBe(7);
    expect(() =>
      timeStage("serialize.full", () => {
        throw new Error("boom");
      }),
    ).toThrow("boom");
    await expect(timeStage("switch.total", async () => "ok")).resolves.toBe("ok");
    await expect(timeStage("switch.total", () => Promise.reject(new Error("late")))).rejects.toThrow("late");
    expect(getStageTimings().get("serialize.full")?.count).toBe(2);
    expect(getStageTimings().get("switch.total")?.count).toBe(2);
  });
});
