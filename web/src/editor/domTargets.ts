// The document position of the element an event reached, for plugins that
// act on clicks and hovers over their nodes' DOM.
import type { EditorView } from "prosemirror-view";

/** The position at the start of the nearest element matching the selector around the target, or null. */
export function positionOfTarget(view: EditorView, target: EventTarget | null, selector: string): number | null {
  const el = target instanceof Element ? target.closest(selector) : null;
  if (!el || !view.dom.contains(el)) return null;
  try {
    return view.posAtDOM(el, 0);
  } catch {
    return null;
  }
}
