// The selection toolbar's plugin: it opens after the mouse button or Shift
// is released over a non-empty text selection that does not start in code,
// follows the selection while open, and closes when the selection becomes
// empty or a node selection, or the editor loses the focus.
import { Plugin, PluginKey, TextSelection, type EditorState } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createObservable } from "../../base/observable";
import type { EditorPlugin } from "../../markdown";
import { scopedLog } from "../../base/logger";
const log = scopedLog("SelectionToolbar");

export interface SelectionToolbarState {
  from: number;
  to: number;
}

export const selectionToolbar = createObservable<SelectionToolbarState | null>(null);

export function closeSelectionToolbar(): void {
  selectionToolbar.set(null);
}

/** Whether the selection can carry the toolbar: a non-empty text selection that does not start in code. */
export function selectionQualifies(state: EditorState): boolean {
  const { selection } = state;
  if (!(selection instanceof TextSelection) || selection.empty) return false;
  const { $from } = selection;
  if ($from.parent.type.spec.code) return false;
  const code = state.schema.marks.code;
  return !(code && code.isInSet(state.doc.resolve(Math.min($from.pos + 1, selection.to)).marks()));
}

function show(view: EditorView): void {
  if (!view.hasFocus() || !selectionQualifies(view.state)) return;
  const { from, to } = view.state.selection;
  selectionToolbar.set({ from, to });
}

export function selectionToolbarPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("selection-toolbar"),
    view: () => ({
      update(view) {
        const open = selectionToolbar.get();
        if (!open) return;
        if (!selectionQualifies(view.state)) {
          selectionToolbar.set(null);
          return;
        }
        const { from, to } = view.state.selection;
        if (open.from !== from || open.to !== to) selectionToolbar.set({ from, to });
      },
      destroy: closeSelectionToolbar,
    }),
    props: {
      handleDOMEvents: {
        mouseup(view, event) {
          // After the browser settled the selection of this release; a right button opens the context menu instead.
          if (event.button === 0) setTimeout(() => show(view), 0);
          return false;
        },
        keyup(view, event) {
          if (event.key === "Shift") show(view);
          return false;
        },
        blur(_view, event) {
          const to = event.relatedTarget instanceof Element ? event.relatedTarget : null;
          if (!to?.closest(".selection-toolbar")) closeSelectionToolbar();
          return false;
        },
      },
    },
  });
}

export function selectionToolbarEditorPlugin(): EditorPlugin {
  return { name: "selection-toolbar-behavior", pmPlugins: [selectionToolbarPlugin()] };
}

// ---------------------------------------------------------------- plugin buttons

export interface SelectionToolbarButton {
  id: string;
  label: string;
  icon?: string;
  kind: "action";
}

type ButtonProvider = (state: EditorState) => SelectionToolbarButton[];

const providers = new Set<ButtonProvider>();
const handlers = new Map<string, (view: EditorView) => void>();

/** Plugins add buttons (with a handler by id); answers the removal. */
export function addSelectionToolbarButtons(
  provider: ButtonProvider,
  buttonHandlers: Record<string, (view: EditorView) => void>,
): () => void {
  providers.add(provider);
  for (const [id, run] of Object.entries(buttonHandlers)) handlers.set(id, run);
  return () => {
    providers.delete(provider);
    for (const id of Object.keys(buttonHandlers)) handlers.delete(id);
  };
}

/** The plugins' buttons, duplicate ids dropped; a failing provider is logged and skipped. */
export function pluginButtons(state: EditorState, taken: ReadonlySet<string>): SelectionToolbarButton[] {
  const out: SelectionToolbarButton[] = [];
  const seen = new Set(taken);
  for (const provider of providers) {
    let buttons: SelectionToolbarButton[];
    try {
      buttons = provider(state);
    } catch (error) {
      log.error("动态按钮提供者执行失败:", error);
      continue;
    }
    for (const b of buttons) {
      if (seen.has(b.id)) continue;
      seen.add(b.id);
      out.push(b);
    }
  }
  return out;
}

export function runPluginButton(view: EditorView, id: string): void {
  handlers.get(id)?.(view);
}
