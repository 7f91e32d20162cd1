import { describe, expect, it } from "vitest";
import { createFrameKeepAlive, type FrameClock } from "./frameKeepAlive";

/** A clock whose frames run when the test says, 16 ms apart. */
function fakeClock() {
  let time = 0;
  let queued: Array<() => void> = [];
  const clock: FrameClock = { requestFrame: (cb) => void queued.push(cb), now: () => time };
  return {
    clock,
    pending: () => queued.length,
    frame() {
      time += 16;
      const run = queued;
      queued = [];
      for (const cb of run) cb();
    },
    wait(ms: number) {
      time += ms;
    },
  };
}

describe("frame keep-alive", () => {
  it("requests one frame at a time until the hold after the last key has passed, then starts again on the next key", () => {
    const c = fakeClock();
    const keepAlive = createFrameKeepAlive(100, c.clock);
    keepAlive.poke();
    keepAlive.poke();
    expect(c.pending()).toBe(1);
    for (let i = 0; i < 3; i++) c.frame();
    // A key in the middle of the hold moves its end.
    keepAlive.poke();
    expect(c.pending()).toBe(1);
    let frames = 0;
    while (c.pending() > 0 && frames < 100) {
      c.frame();
      frames++;
    }
    expect(frames).toBe(Math.ceil(100 / 16));
    c.wait(5000);
    keepAlive.poke();
    expect(c.pending()).toBe(1);
  });

  it("stops at its next frame when stopped", () => {
    const c = fakeClock();
    const keepAlive = createFrameKeepAlive(10_000, c.clock);
    keepAlive.poke();
    c.frame();
    keepAlive.stop();
    c.frame();
    expect(c.pending()).toBe(0);
  });
});
