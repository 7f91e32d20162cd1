// The text keys typed while the view is held (a document is on its way in,
// see `EditorSession.holdInput`): the held view takes no input and gives up
// the focus, so its keys would go nowhere. They are kept here, from keys
// aimed at the view or at nothing in particular, and typed in once the
// document is shown.
import { isTextKey } from "../base/textKeys";

/** Starts keeping the keys; the answered function stops and answers them. */
export function holdTextKeys(dom: HTMLElement): () => string {
  const doc = dom.ownerDocument;
  const win = doc.defaultView;
  let held = "";
  const onKey = (e: KeyboardEvent) => {
    if (e.defaultPrevented || !isTextKey(e)) return;
    const active = doc.activeElement;
    if (active && active !== doc.body && active !== doc.documentElement && !dom.contains(active)) return;
    e.preventDefault();
    held += e.key;
  };
  win?.addEventListener("keydown", onKey, true);
  return () => {
    win?.removeEventListener("keydown", onKey, true);
    const keys = held;
    held = "";
    return keys;
  };
}
