// Keeps the engine's frame loop running through short pauses in typing.
// When a page has drawn no frame for about a second the engine stops its
// frame loop, and the first key after that waits for the loop to start
// again: in the typing benchmark the first key after a 1 s pause took
// ~22 ms to its frame against ~14 ms for the keys that followed it, in the
// editor and in a bare contenteditable page alike. Frames are requested only
// in the pause (from `startMs` to `holdMs` after the last key's frame), never
// while keys come quickly: frames requested between the keys of a steady run
// made those keys later (p95 24 -> 43 ms). Requesting frames costs about
// 60 ms of CPU a second (web and UI process together, about the same with an
// empty and a 1 MB document), only during a pause.

/**
 * A key slower than this to its frame starts no loop: the wait for the loop
 * is small beside it, and with a 1 MB document (keys of 250-300 ms) typing
 * was slower with the loop than without it (p50 337 against 234 ms).
 */
const SLOW_KEY_MS = 50;

export interface FrameClock {
  requestFrame(callback: () => void): number;
  cancelFrame(handle: number): void;
  setTimer(callback: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  now(): number;
}

const hasFrames = () => typeof requestAnimationFrame === "function";

const windowClock: FrameClock = {
  // Where no frames are drawn (a test's document) nothing is requested.
  requestFrame: (callback) => (hasFrames() ? requestAnimationFrame(callback) : 0),
  cancelFrame: (handle) => {
    if (hasFrames()) cancelAnimationFrame(handle);
  },
  setTimer: (callback, ms) => setTimeout(callback, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  now: () => performance.now(),
};

export interface FrameKeepAlive {
  /** A key was typed: any frame loop stops; one runs from `startMs` to `holdMs` after the key's frame. */
  poke(): void;
  /** Nothing more is requested. */
  stop(): void;
}

export function createFrameKeepAlive(startMs: number, holdMs: number, clock: FrameClock = windowClock): FrameKeepAlive {
  let until = 0;
  let frame: number | null = null;
  let timer: unknown = null;
  const tick = () => {
    frame = clock.now() < until ? clock.requestFrame(tick) : null;
  };
  const halt = () => {
    if (frame !== null) clock.cancelFrame(frame);
    frame = null;
    if (timer !== null) clock.clearTimer(timer);
    timer = null;
  };
  return {
    poke() {
      halt();
      const keyAt = clock.now();
      // Counted from the key's own frame, so a key that takes long to
      // handle is not followed by frames before the next key of a steady
      // run; a key whose frame came late (a long document) starts none.
      frame = clock.requestFrame(() => {
        frame = null;
        if (clock.now() - keyAt > SLOW_KEY_MS) return;
        until = clock.now() + holdMs;
        timer = clock.setTimer(() => {
          timer = null;
          frame = clock.requestFrame(tick);
        }, startMs);
      });
    },
    stop: halt,
  };
}
