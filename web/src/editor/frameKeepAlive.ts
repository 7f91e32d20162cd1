// Keeps the engine's frame loop running for a while after each key. When a
// page has drawn no frame for about a second the engine stops its frame
// loop, and the first key after that waits for the loop to start again: in
// the typing benchmark the first key after a 1 s pause took ~22 ms to its
// frame against ~14 ms for the keys that followed it, in the editor and in a
// bare contenteditable page alike, and an animation frame requested every
// frame brought it back to ~13-15 ms. Requesting frames costs about 60 ms of
// CPU a second (web and UI process together, on an empty document), so the
// loop runs only for `holdMs` after the last key and then lets the engine go
// idle.

export interface FrameClock {
  requestFrame(callback: () => void): void;
  now(): number;
}

const windowClock: FrameClock = {
  // Where no frames are drawn (a test's document) nothing is requested.
  requestFrame: (callback) => {
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(callback);
  },
  now: () => performance.now(),
};

export interface FrameKeepAlive {
  /** A key was typed: frames are requested until `holdMs` after now. */
  poke(): void;
  /** No frame is requested any more (the loop ends at its next frame). */
  stop(): void;
}

export function createFrameKeepAlive(holdMs: number, clock: FrameClock = windowClock): FrameKeepAlive {
  let until = 0;
  let running = false;
  const tick = () => {
    if (clock.now() < until) clock.requestFrame(tick);
    else running = false;
  };
  return {
    poke() {
      until = clock.now() + holdMs;
      if (running) return;
      running = true;
      clock.requestFrame(tick);
    },
    stop() {
      until = 0;
    },
  };
}
