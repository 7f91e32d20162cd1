// The keys typed while the view is held (a document is on its way in, see
// `EditorSession.holdInput`): the held view takes no input and gives up the
// focus, so its keys would go nowhere. They are kept here, from keys aimed at
// the view or at nothing in particular, and typed in once the document is
// shown, as the stored copy's keys are at start-up.
import type { EditorView } from "prosemirror-view";
import { holdKey, isEditKey, isTextKey, type HeldKey } from "../base/heldKeys";

/** The keys being kept for each held view: keys handed to it meanwhile join them. */
const holding = new WeakMap<EditorView, HeldKey[]>();

/** The focus waits under way for each view (`focusEditorAfterFrame`): each ends its wait. */
const focusWaits = new WeakMap<EditorView, Set<() => HeldKey[] | null>>();

/** A focus request: the view, and how it is to be focused. */
interface FocusRequest {
  view: EditorView;
  focus: () => void;
}

/** While set, the editor's focus requests wait in it: the last one made. */
let focusHold: { request: FocusRequest | null } | null = null;

/** Nothing outside the view holds the focus: it is on the page itself, or already in the view. */
function focusIsFree(view: EditorView): boolean {
  const doc = view.dom.ownerDocument;
  const active = doc.activeElement;
  return active === null || active === doc.body || active === doc.documentElement || view.dom.contains(active);
}

/**
 * Holds the editor's focus requests (`focusEditor`) from now on. Focusing
 * lays out the page's pending changes at once, inside the task that asks; a
 * hold lets that layout come in the engine's next frame instead, with the
 * focus given afterwards. The answered function ends the hold and carries
 * out the last request, unless something else took the focus meanwhile or
 * the view's own input is held by then (its release decides on the focus).
 */
export function holdEditorFocus(): () => void {
  const hold: { request: FocusRequest | null } = { request: null };
  focusHold = hold;
  return () => {
    if (focusHold !== hold) return;
    focusHold = null;
    const request = hold.request;
    hold.request = null;
    if (!request) return;
    const { view, focus } = request;
    if (!view.isDestroyed && !holding.has(view) && view.dom.isConnected && focusIsFree(view)) focus();
  };
}

/**
 * Focuses the view once the engine has drawn its next frame, or once the
 * focus hold in place ends. Given at once, the focus would lay out what the
 * task that asks has just changed (a document just loaded) inside that task,
 * on top of its own work; after the frame, that layout is done. Keys typed
 * meanwhile, aimed at the view or at nothing, are held and typed in then, so
 * none goes astray while the focus is on its way. A session that ends
 * meanwhile gives the wait up (`dropFocusWaits`).
 */
export function focusEditorAfterFrame(view: EditorView, focus: () => void): void {
  const win = view.dom.ownerDocument.defaultView;
  if (focusHold || !win) return focusEditor(view, focus);
  const release = holdKeys(view);
  const waits = focusWaits.get(view) ?? new Set<() => HeldKey[] | null>();
  focusWaits.set(view, waits);
  let timer: number | null = null;
  // Ends the wait, once: its listener and callbacks go, and its keys are answered.
  const end = (): HeldKey[] | null => {
    if (!waits.delete(end)) return null;
    view.dom.removeEventListener("focus", focused);
    win.cancelAnimationFrame(frame);
    if (timer !== null) win.clearTimeout(timer);
    return release();
  };
  waits.add(end);
  const finish = (give: boolean) => {
    const keys = end();
    if (!keys || view.isDestroyed) return;
    if (give && !holding.has(view) && focusIsFree(view)) focus();
    typeHeldKeys(view, keys);
  };
  // Focused sooner by other means (a click, a script), the view takes its
  // keys itself from then on, ahead of any chord (a save) typed after them.
  const focused = () => finish(false);
  view.dom.addEventListener("focus", focused);
  const frame = win.requestAnimationFrame(() => {
    timer = win.setTimeout(() => finish(true), 0);
  });
}

/**
 * Gives up the view's focus waits, as its session ends: their key listeners
 * on the window and their frame callbacks go with them.
 */
export function dropFocusWaits(view: EditorView): void {
  for (const end of [...(focusWaits.get(view) ?? [])]) end();
}

/** Focuses the view now (by default through the view's own focus), or once the focus hold in place ends. */
export function focusEditor(view: EditorView, focus: () => void = () => view.focus()): void {
  if (focusHold) focusHold.request = { view, focus };
  else focus();
}

/** Starts keeping the view's keys; the answered function stops and answers them. */
export function holdKeys(view: EditorView): () => HeldKey[] {
  const dom = view.dom;
  const doc = dom.ownerDocument;
  const win = doc.defaultView;
  const held: HeldKey[] = [];
  holding.set(view, held);
  const onKey = (e: KeyboardEvent) => {
    if (e.defaultPrevented || !(isTextKey(e) || isEditKey(e))) return;
    const active = doc.activeElement;
    if (active && active !== doc.body && active !== doc.documentElement && !dom.contains(active)) return;
    e.preventDefault();
    holdKey(held, e);
  };
  win?.addEventListener("keydown", onKey, true);
  return () => {
    win?.removeEventListener("keydown", onKey, true);
    if (holding.get(view) === held) holding.delete(view);
    return held;
  };
}

/**
 * Types held keys in at the view's caret: text as typed, Enter and Backspace
 * through the editor's key handling. A view that is itself held (its
 * document still on its way in) keeps them with its own, for its release.
 */
export function typeHeldKeys(view: EditorView, held: readonly HeldKey[]): void {
  const kept = holding.get(view);
  if (kept) {
    kept.push(...held);
    return;
  }
  for (const k of held) {
    if ("text" in k) {
      view.dispatch(view.state.tr.insertText(k.text).scrollIntoView());
      continue;
    }
    const event = new KeyboardEvent("keydown", { key: k.key, shiftKey: k.shiftKey, cancelable: true });
    const handled = view.someProp("handleKeyDown", (handle) => handle(view, event));
    // Without a binding of its own a Backspace takes the character before an empty selection back.
    if (!handled && k.key === "Backspace") {
      const { empty, from, $from } = view.state.selection;
      const before = [...$from.parent.textBetween(0, $from.parentOffset, undefined, "\ufffc")].pop();
      if (empty && before) view.dispatch(view.state.tr.delete(from - before.length, from));
    }
  }
}
