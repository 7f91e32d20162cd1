// Places floating editor menus at the caret or above a selection, inside the
// usable band, in page coordinates.
import { useMemo } from "react";
import { editorPort } from "../../ports/editor";
import { clampToBand, getUsableBand, placeAbovePreferred } from "./band";

export interface MenuPosition {
  top: number;
  left: number;
}

export function useCaretMenuPosition(
  pos: number | null | undefined,
  { menuWidth, menuMaxHeight, menuOffset = 4 }: { menuWidth: number; menuMaxHeight: number; menuOffset?: number },
  extraDependency?: unknown,
): MenuPosition | null {
  return useMemo(() => {
    if (pos === null || pos === undefined) return null;
    const view = editorPort().editorManager.getState().view;
    if (!view) return null;
    try {
      const c = view.coordsAtPos(pos);
      const band = getUsableBand();
      let top = c.bottom + menuOffset;
      if (band.bottom - top < menuMaxHeight && c.top - menuMaxHeight - menuOffset >= band.top)
        top = c.top - menuMaxHeight - menuOffset;
      top = clampToBand(top, menuMaxHeight, band);
      let left = c.left;
      if (left + menuWidth > window.innerWidth - 8) left = window.innerWidth - menuWidth - 8;
      if (left < 8) left = 8;
      return { top: top + window.scrollY, left: left + window.scrollX };
    } catch {
      return null;
    }
  }, [pos, menuWidth, menuMaxHeight, menuOffset, extraDependency]);
}

export function useSelectionMenuPosition(
  from: number | null | undefined,
  to: number | null | undefined,
  { menuWidth, menuHeight, menuOffset = 8 }: { menuWidth: number; menuHeight: number; menuOffset?: number },
  extraDependency?: unknown,
): MenuPosition | null {
  return useMemo(() => {
    if (from === null || from === undefined || to === null || to === undefined) return null;
    const view = editorPort().editorManager.getState().view;
    if (!view) return null;
    try {
      const a = view.coordsAtPos(from);
      const b = view.coordsAtPos(to);
      let centre = (a.left + b.left) / 2;
      const selection = window.getSelection();
      if (selection && selection.rangeCount > 0) {
        const box = selection.getRangeAt(0).getBoundingClientRect();
        if (box.width > 0) centre = box.left + box.width / 2;
      }
      const rect = { top: Math.min(a.top, b.top), bottom: Math.max(a.bottom, b.bottom) };
      const { top } = placeAbovePreferred(rect, menuHeight, menuOffset);
      const left = Math.max(8, Math.min(centre - menuWidth / 2, window.innerWidth - menuWidth - 8));
      return { top: top + window.scrollY, left: left + window.scrollX };
    } catch {
      return null;
    }
  }, [from, to, menuWidth, menuHeight, menuOffset, extraDependency]);
}
