// Selection plugins of the atomic blocks that have a toolbar: the plugin's
// state is the toolbar's target while one of its nodes is node-selected, and
// a press anywhere outside the block and its own chrome moves the selection
// out of it (so the toolbar goes away when the user works elsewhere).
import type { Node } from "prosemirror-model";
import { NodeSelection, Plugin, PluginKey, type EditorState } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { textCursorAfter } from "../textCursor";

export interface NodeTarget {
  pos: number;
  node: Node;
}

export function selectedNodeOf(state: EditorState, names: readonly string[]): NodeTarget | null {
  const sel = state.selection;
  return sel instanceof NodeSelection && names.includes(sel.node.type.name) ? { pos: sel.from, node: sel.node } : null;
}

/** Moves a node selection to just after the node. */
export function leaveNode(view: EditorView): void {
  const sel = view.state.selection;
  if (!(sel instanceof NodeSelection)) return;
  view.dispatch(textCursorAfter(view.state.tr, sel.to));
}

export function nodeSelectionPlugin<T>(
  key: PluginKey<T | null>,
  names: readonly string[],
  toState: (target: NodeTarget) => T,
  keepSelector: string,
): Plugin<T | null> {
  return new Plugin<T | null>({
    key,
    state: {
      init: (_config, state) => {
        const target = selectedNodeOf(state, names);
        return target ? toState(target) : null;
      },
      apply: (tr, value, _old, state) => {
        if (!tr.selectionSet && !tr.docChanged) return value;
        const target = selectedNodeOf(state, names);
        return target ? toState(target) : null;
      },
    },
    props: {
      // The editor, not the block, has the focus while the block is
      // selected: Enter or Space is handed to the block (which opens its
      // editor) instead of replacing the selected block.
      handleKeyDown(view, event) {
        if (
          (event.key !== "Enter" && event.key !== " ") ||
          event.ctrlKey ||
          event.metaKey ||
          event.altKey ||
          event.shiftKey
        )
          return false;
        const target = selectedNodeOf(view.state, names);
        const dom = target ? view.nodeDOM(target.pos) : null;
        if (!(dom instanceof HTMLElement)) return false;
        dom.dispatchEvent(new KeyboardEvent("keydown", { key: event.key, cancelable: true }));
        return true;
      },
    },
    view: (view) => {
      const onPress = (e: MouseEvent) => {
        const target = selectedNodeOf(view.state, names);
        if (!target || !(e.target instanceof Element)) return;
        const dom = view.nodeDOM(target.pos);
        if (dom instanceof Element && dom.contains(e.target)) return;
        if (e.target.closest(keepSelector)) return;
        if (view.dom.contains(e.target)) return;
        leaveNode(view);
      };
      document.addEventListener("mousedown", onPress, true);
      return { destroy: () => document.removeEventListener("mousedown", onPress, true) };
    },
  });
}
