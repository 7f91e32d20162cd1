// Dragging a text range: the range selected when the drag started is
// selected again at the drop, before the editing library moves it, so the
// text that moves is the text that was dragged even when the selection
// changed during the drag.
import { NodeSelection, Plugin, PluginKey, TextSelection } from "prosemirror-state";

export function dragMovePlugin(): Plugin {
  let dragged: { from: number; to: number; node: boolean } | null = null;
  return new Plugin({
    key: new PluginKey("drag-move"),
    props: {
      handleDOMEvents: {
        dragstart(view) {
          const { from, to, empty } = view.state.selection;
          dragged = empty ? null : { from, to, node: view.state.selection instanceof NodeSelection };
          return false;
        },
        drop(view) {
          const range = dragged;
          dragged = null;
          if (!range || range.node || !view.dragging?.move) return false;
          const { doc, selection } = view.state;
          if (range.to > doc.content.size || (selection.from === range.from && selection.to === range.to)) return false;
          try {
            const again = TextSelection.create(doc, range.from, range.to);
            view.dispatch(view.state.tr.setSelection(again).setMeta("addToHistory", false));
          } catch {
            /* the range no longer holds text: the library's own move */
          }
          return false;
        },
        dragend() {
          dragged = null;
          return false;
        },
      },
    },
  });
}
