import { describe, expect, it } from "vitest";
import { watchLongTasks, type Measure } from "./taskGaps";

/** Runs the loop over a clock that reads the given times at its turns; it is done after the last. */
function gapsOver(times: number[]) {
  const measured: Parameters<Measure>[] = [];
  let turn = 0;
  const queue: (() => void)[] = [];
  watchLongTasks(
    () => turn >= times.length - 1,
    () => times[turn++]!,
    (run) => void queue.push(run),
    (...m) => void measured.push(m),
  );
  while (queue.length) queue.shift()!();
  return measured;
}

describe("the start-up's long-task watch", () => {
  it.each([
    ["no gap over 50 ms: only the longest", [0, 5, 50, 54], [["boot.longestTask", 5, 50]]],
    [
      "each long gap, then the longest",
      [0, 4, 100, 104, 300, 305],
      [
        ["boot.longTask", 4, 100],
        ["boot.longTask", 104, 300],
        ["boot.longestTask", 104, 300],
      ],
    ],
  ])("%s", (_, times, expected) => {
    expect(gapsOver(times)).toEqual(expected);
  });
});
