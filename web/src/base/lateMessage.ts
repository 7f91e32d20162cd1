// A message for work that is usually quick: it shows only once the work has
// run for a while, so a quick one flashes nothing on screen (and the page
// does not lay out a message and take it away again while a long document
// is shown).

/** Shows the message `afterMs` from now unless hidden before; the answer hides it. */
export function showLate(show: () => () => void, afterMs: number): () => void {
  let hide: (() => void) | null = null;
  const timer = setTimeout(() => (hide = show()), afterMs);
  return () => {
    clearTimeout(timer);
    hide?.();
    hide = null;
  };
}
