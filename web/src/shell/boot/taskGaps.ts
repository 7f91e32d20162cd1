// The page's long tasks while the light frame's copy is up and holding keys:
// a 4 ms timer loop notes every gap between its turns. Each gap over 50 ms
// goes on the performance time line as a "boot.longTask" measure and the
// longest as "boot.longestTask" (the start-up benchmark prints them): a key
// typed into the copy waits at most the longest to be taken and shown.

const TICK_MS = 4;
const LONG_MS = 50;

export type Measure = (name: "boot.longTask" | "boot.longestTask", start: number, end: number) => void;

const pageMeasure: Measure = (name, start, end) => void performance.measure(name, { start, end });

/**
 * Notes gaps from now until `done()` answers true. `now`, `later` and
 * `measure` are the page's clock, its timer and its time line.
 */
export function watchLongTasks(
  done: () => boolean,
  now: () => number = () => performance.now(),
  later: (run: () => void, ms: number) => void = (run, ms) => void setTimeout(run, ms),
  measure: Measure = pageMeasure,
): void {
  let last = now();
  let longest: [number, number] | null = null;
  const tick = () => {
    const at = now();
    const gap = at - last - TICK_MS;
    if (gap > LONG_MS) measure("boot.longTask", last, at);
    if (!longest || gap > longest[1] - longest[0] - TICK_MS) longest = [last, at];
    last = at;
    if (done()) measure("boot.longestTask", ...longest);
    else later(tick, TICK_MS);
  };
  later(tick, TICK_MS);
}
