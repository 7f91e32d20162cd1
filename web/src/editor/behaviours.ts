// Small editing behaviours installed as ProseMirror plugins: the trailing
// paragraph, the selection monitor, leaving a mark with two spaces and
// task-item check boxes.
import type { Node } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";

/** Whether the document needs an empty paragraph at its end (empty, or ending in a non-text block). */
export function needsTrailingParagraph(doc: Node): boolean {
  return doc.childCount === 0 || !doc.lastChild!.isTextblock;
}

/** Appends an empty paragraph when the document does not end in a text block. */
export function withTrailingParagraph(doc: Node): Node {
  if (!needsTrailingParagraph(doc)) return doc;
  return doc.copy(doc.content.addToEnd(doc.type.schema.nodes.paragraph.create()));
}

/** Keeps a paragraph after a trailing table, image or diagram, so the cursor can go there. */
export function trailingParagraphPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("trailingParagraph"),
    appendTransaction(transactions, _old, state) {
      if (!transactions.some((tr) => tr.docChanged) || !needsTrailingParagraph(state.doc)) return null;
      return state.tr
        .insert(state.doc.content.size, state.schema.nodes.paragraph.create())
        .setMeta("addToHistory", false);
    },
  });
}

export type SelectionListener = (view: EditorView) => void;

/** Calls its one subscriber after every view update. */
export function createSelectionMonitor() {
  let listener: SelectionListener | null = null;
  const plugin = new Plugin({
    key: new PluginKey("selectionMonitor"),
    view: () => ({
      update(view) {
        listener?.(view);
      },
    }),
  });
  return {
    plugin,
    /** One subscriber at a time; answers its removal. */
    subscribe(next: SelectionListener): () => void {
      listener = next;
      return () => {
        if (listener === next) listener = null;
      };
    },
  };
}

export type SelectionMonitor = ReturnType<typeof createSelectionMonitor>;

const DOUBLE_SPACE_MS = 500;

/** Whether the cursor stands at the end of a run of marked text. */
function atEndOfMarkedRun(state: EditorState): boolean {
  const { $from, empty } = state.selection;
  if (!empty || $from.pos <= 1) return false;
  const before = $from.nodeBefore;
  if (!before?.isText || before.marks.length === 0) return false;
  const after = $from.nodeAfter;
  if (!after || !after.isText) return true;
  return before.marks.some((m) => !m.isInSet(after.marks));
}

/**
 * Two spaces leave a mark: the first types a space in the mark, a second
 * within 500 ms takes it back and clears the stored marks.
 */
export function doubleSpaceExitPlugin(now: () => number = () => Date.now()): Plugin {
  let armedAt: number | null = null;
  let armedPos = -1;
  return new Plugin({
    key: new PluginKey("doubleSpaceExit"),
    props: {
      handleKeyDown(view, event) {
        const qualifies = event.key === " " && !event.ctrlKey && !event.metaKey && !event.altKey;
        if (!qualifies) {
          armedAt = null;
          return false;
        }
        const { state } = view;
        if (
          armedAt !== null &&
          now() - armedAt <= DOUBLE_SPACE_MS &&
          state.selection.empty &&
          state.selection.from === armedPos
        ) {
          armedAt = null;
          const at = state.selection.from;
          if (state.doc.textBetween(at - 1, at) !== " ") return false;
          view.dispatch(state.tr.delete(at - 1, at).setStoredMarks([]));
          return true;
        }
        if (atEndOfMarkedRun(state)) {
          armedAt = now();
          armedPos = state.selection.from + 1;
        } else armedAt = null;
        return false;
      },
    },
  });
}

/** Flips a task item's check box on click; the press does not move the caret. */
export function taskListClickPlugin(): Plugin {
  const itemAt = (view: EditorView, target: EventTarget | null): { pos: number; node: Node } | null => {
    const icon = target instanceof Element ? target.closest(".task-list-icon") : null;
    const li = icon?.parentElement;
    if (!icon || !li || !view.dom.contains(li)) return null;
    let pos: number;
    try {
      pos = view.posAtDOM(li, 0) - 1;
    } catch {
      return null;
    }
    const $pos = view.state.doc.resolve(Math.max(0, pos));
    for (let d = $pos.depth + 1; d > 0; d--) {
      const node = d <= $pos.depth ? $pos.node(d) : $pos.nodeAfter;
      if (node?.type.name === "list_item") return { pos: d <= $pos.depth ? $pos.before(d) : $pos.pos, node };
    }
    return null;
  };
  return new Plugin({
    key: new PluginKey("taskListClick"),
    props: {
      handleDOMEvents: {
        mousedown(view, event) {
          if (!itemAt(view, event.target)) return false;
          event.preventDefault();
          return true;
        },
        click(view, event) {
          const found = itemAt(view, event.target);
          if (!found || found.node.attrs.checked === null) return false;
          const tr: Transaction = view.state.tr.setNodeMarkup(found.pos, undefined, {
            ...found.node.attrs,
            checked: !found.node.attrs.checked,
          });
          view.dispatch(tr);
          event.preventDefault();
          return true;
        },
      },
    },
  });
}

/**
 * While `held()` answers true the view takes no input: typing, pasting,
 * cutting, dropping and ticking a task item do nothing and its keys run no
 * command, while selecting, scrolling and copying still work. It stands in
 * for making the view read-only while a document is on its way in: turning
 * the editable flag off and on again makes the engine restyle and lay out
 * the whole document each time (seconds for a long one).
 */
export function inputHoldPlugin(held: () => boolean): Plugin {
  const refuse = (_view: EditorView, event: Event) => {
    if (!held()) return false;
    event.preventDefault();
    return true;
  };
  return new Plugin({
    key: new PluginKey("inputHold"),
    props: {
      handleDOMEvents: {
        beforeinput: refuse,
        keypress: refuse,
        paste: refuse,
        cut: refuse,
        drop: refuse,
        // The key's own default (a character, Enter, Backspace) comes back as a refused beforeinput.
        keydown: () => held(),
        click: (_view, event) =>
          held() &&
          event.target instanceof Element &&
          event.target.closest(".task-list-icon") !== null &&
          refuse(_view, event),
      },
    },
  });
}
