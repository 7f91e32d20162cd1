import { describe, expect, it } from "vitest";
import { createFrameKeepAlive, type FrameClock } from "./frameKeepAlive";

/** A clock whose frames (16 ms apart) and timers run when the test moves time on. */
function fakeClock() {
  let time = 0;
  let frames = new Map<number, () => void>();
  const timers = new Map<number, { at: number; run: () => void }>();
  let next = 1;
  let framesRun = 0;
  const clock: FrameClock = {
    requestFrame: (cb) => (frames.set(next, cb), next++),
    cancelFrame: (h) => void frames.delete(h),
    setTimer: (cb, ms) => (timers.set(next, { at: time + ms, run: cb }), next++),
    clearTimer: (h) => void timers.delete(h as number),
    now: () => time,
  };
  /** Moves time on by `ms` in frames, running due timers and requested frames. */
  const advance = (ms: number, frameMs = 16) => {
    for (const end = time + ms; time < end;) {
      time += frameMs;
      for (const [h, t] of [...timers]) if (t.at <= time) (timers.delete(h), t.run());
      const due = frames;
      frames = new Map();
      for (const cb of due.values()) (framesRun++, cb());
    }
  };
  return { clock, advance, requested: () => frames.size, framesRun: () => framesRun };
}

describe("frame keep-alive", () => {
  it("requests frames only in the pause after the last key's frame, one at a time, until the hold has passed", () => {
    const c = fakeClock();
    const keepAlive = createFrameKeepAlive(250, 1000, c.clock);
    // Keys 100 ms apart: the frame of each key, and none between them.
    for (let i = 0; i < 5; i++) {
      keepAlive.poke();
      c.advance(96);
    }
    expect(c.framesRun()).toBe(5);
    keepAlive.poke();
    c.advance(300);
    expect(c.requested()).toBe(1);
    c.advance(800);
    expect(c.requested()).toBe(0);
    const ran = c.framesRun();
    expect(ran).toBeGreaterThan(40);
    c.advance(2000);
    expect(c.framesRun()).toBe(ran);
  });

  it("starts no loop after a key whose frame came late", () => {
    const c = fakeClock();
    const keepAlive = createFrameKeepAlive(100, 10_000, c.clock);
    keepAlive.poke();
    c.advance(300, 300);
    expect(c.framesRun()).toBe(1);
    c.advance(1000);
    expect(c.framesRun()).toBe(1);
  });

  it("stops its frames at once on a key or when stopped", () => {
    const c = fakeClock();
    const keepAlive = createFrameKeepAlive(100, 10_000, c.clock);
    keepAlive.poke();
    c.advance(200);
    const looping = c.framesRun();
    keepAlive.poke();
    // Only the new key's frame is left; the loop starts again after it.
    c.advance(16);
    expect(c.framesRun()).toBe(looping + 1);
    c.advance(50);
    expect(c.framesRun()).toBe(looping + 1);
    c.advance(200);
    expect(c.requested()).toBe(1);
    keepAlive.stop();
    expect(c.requested()).toBe(0);
    const stopped = c.framesRun();
    c.advance(1000);
    expect(c.framesRun()).toBe(stopped);
  });
});
