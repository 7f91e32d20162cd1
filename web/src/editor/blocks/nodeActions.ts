// Small steps on the atomic block at a position, shared by the block views,
// their toolbars and their edit panels.
import { NodeSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { textCursorAfter } from "../textCursor";
import { scopedLog } from "../../base/logger";
const log = scopedLog("blocks");

/** Node-selects the block at `pos` and focuses the editor. */
export function selectNodeAt(view: EditorView, pos: number | undefined): void {
  if (pos === undefined) return;
  view.dispatch(view.state.tr.setSelection(NodeSelection.create(view.state.doc, pos)));
  view.focus();
}

/** Puts the cursor just after the block at `pos` (leaving its node selection). */
export function cursorAfterNode(view: EditorView, pos: number | undefined): void {
  const node = pos === undefined ? null : view.state.doc.nodeAt(pos);
  if (!node || pos === undefined) return;
  view.dispatch(textCursorAfter(view.state.tr, pos + node.nodeSize));
}

/** Removes the block at `pos` when it is of one of the types, and focuses the editor. */
export function deleteNodeAt(view: EditorView, pos: number | undefined, types: readonly string[]): void {
  const node = pos === undefined ? null : view.state.doc.nodeAt(pos);
  if (node && pos !== undefined && types.includes(node.type.name))
    view.dispatch(view.state.tr.delete(pos, pos + node.nodeSize));
  view.focus();
}

/** Changes attributes of the block at `pos` when it is of one of the types. */
export function setNodeAttrsAt(
  view: EditorView,
  pos: number | undefined,
  types: readonly string[],
  attrs: Record<string, unknown>,
): boolean {
  const node = pos === undefined ? null : view.state.doc.nodeAt(pos);
  if (!node || pos === undefined || !types.includes(node.type.name)) return false;
  view.dispatch(view.state.tr.setNodeMarkup(pos, undefined, { ...node.attrs, ...attrs }));
  return true;
}

/** One edit panel per block view: opening again closes it. */
export function createPanelToggle() {
  let close: (() => void) | null = null;
  let opening = false;
  return {
    toggle(open: (onClosed: () => void) => Promise<() => void>, alive: () => boolean): void {
      if (close) {
        close();
        return;
      }
      if (opening) return;
      opening = true;
      void open(() => {
        close = null;
      }).then(
        (closer) => {
          opening = false;
          if (alive()) close = closer;
          else closer();
        },
        (error) => {
          opening = false;
          log.error("编辑面板加载失败:", error);
        },
      );
    },
    close(): void {
      close?.();
    },
  };
}
