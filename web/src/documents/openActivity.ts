// Whether the window is opening a document: from the moment an open is
// asked for until the editor shows what it opened (or the open ends
// otherwise). Background work of the page that would run into an open (the
// stored copy of the frame) looks here to give way to it.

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
