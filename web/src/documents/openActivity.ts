// Whether the window is opening a document: from the moment an open is
// asked for until the editor shows what it opened (or the open ends
// otherwise); and when the user last pressed a key or a mouse button.
// Background work of the page that would run into an open or into typing
// (the stored copy of the frame, the start's font look-ups) looks here to
// give way to them.

let underWay = 0;
let begun = 0;

/** Notes an open as begun; the function answered ends it (once, however often called). */
export function noteOpenBegun(): () => void {
  underWay++;
  begun++;
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    underWay--;
  };
}

export function openUnderWay(): boolean {
  return underWay > 0;
}

/** How many opens were begun so far: a change tells that one began meanwhile, however quickly it ended. */
export function opensBegun(): number {
  return begun;
}

let inputs = 0;
let lastInputAt = -Infinity;

if (typeof window !== "undefined") {
  const onInput = () => {
    inputs++;
    lastInputAt = performance.now();
  };
  window.addEventListener("keydown", onInput, { capture: true, passive: true });
  window.addEventListener("pointerdown", onInput, { capture: true, passive: true });
}

/** How many keys and clicks came so far: a change tells that one came meanwhile. */
export function inputsSeen(): number {
  return inputs;
}

/** How long until the keys and clicks will have paused for `pauseMs` (0 when they have). */
export function msUntilInputPause(pauseMs: number): number {
  return Math.max(0, lastInputAt + pauseMs - performance.now());
}
