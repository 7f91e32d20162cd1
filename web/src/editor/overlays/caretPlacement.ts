// Places a floating menu next to a document position, inside the usable
// band of the window (viewport coordinates, for fixed positioning).
import type { EditorView } from "prosemirror-view";
import { clampLeft, clampToBand, getEditingColumn, getUsableBand } from "../../ui/hooks/band";

export function placeAtPos(
  view: EditorView,
  pos: number,
  size: { width: number; maxHeight: number },
  offset = 4,
): { top: number; left: number } | null {
  let c: { top: number; bottom: number; left: number };
  try {
    c = view.coordsAtPos(Math.min(pos, view.state.doc.content.size));
  } catch {
    return null;
  }
  const band = getUsableBand();
  let top = c.bottom + offset;
  if (band.bottom - top < size.maxHeight && c.top - size.maxHeight - offset >= band.top)
    top = c.top - size.maxHeight - offset;
  top = clampToBand(top, size.maxHeight, band);
  const left = clampLeft(c.left, size.width, getEditingColumn());
  return { top, left };
}
