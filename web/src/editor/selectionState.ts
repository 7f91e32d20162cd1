// What the toolbars show of the selection: its range, the marks in force,
// the block context around it and whether undo and redo can run.
import { redoDepth, undoDepth } from "prosemirror-history";
import type { Mark } from "prosemirror-model";
import type { EditorState } from "prosemirror-state";

export interface BlockContext {
  headingLevel: number | null;
  inList: "bullet" | "ordered" | null;
  inBlockquote: boolean;
  inCodeBlock: boolean;
  isTaskList: boolean;
}

export type SelectionState = {
  selection: {
    from: number;
    to: number;
    empty: boolean;
    marks: string[];
    nodeType: string;
    blockContext: BlockContext;
  };
  history: { canUndo: boolean; canRedo: boolean };
};

const names = (marks: readonly Mark[]) => marks.map((m) => m.type.name);

function marksOf(state: EditorState): string[] {
  const { selection } = state;
  if (selection.empty) return names(state.storedMarks ?? selection.$from.marks());
  const found = new Set<string>();
  state.doc.nodesBetween(selection.from, selection.to, (node) => {
    if (node.isText && node.text) for (const m of node.marks) found.add(m.type.name);
  });
  return [...found];
}

export function computeSelectionState(state: EditorState): SelectionState {
  const { selection } = state;
  const { $from } = selection;
  const context: BlockContext = {
    headingLevel: null,
    inList: null,
    inBlockquote: false,
    inCodeBlock: false,
    isTaskList: false,
  };
  for (let d = $from.depth; d > 0; d--) {
    const node = $from.node(d);
    switch (node.type.name) {
      case "heading":
        context.headingLevel ??= Number(node.attrs.level) || 1;
        break;
      case "bullet_list":
        context.inList = "bullet";
        break;
      case "ordered_list":
        context.inList = "ordered";
        break;
      case "blockquote":
        context.inBlockquote = true;
        break;
      case "code_block":
        context.inCodeBlock = true;
        break;
      case "list_item":
        if (node.attrs.checked !== null) context.isTaskList = true;
        break;
    }
  }
  return {
    selection: {
      from: selection.from,
      to: selection.to,
      empty: selection.empty,
      marks: marksOf(state),
      nodeType: $from.parent.type.name,
      blockContext: context,
    },
    history: { canUndo: undoDepth(state) > 0, canRedo: redoDepth(state) > 0 },
  };
}

/** Equal when every field is equal, the marks compared as sets. */
export function sameSelectionState(a: SelectionState | null, b: SelectionState | null): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  const x = a.selection;
  const y = b.selection;
  const marks = new Set(x.marks);
  return (
    x.from === y.from &&
    x.to === y.to &&
    x.empty === y.empty &&
    x.nodeType === y.nodeType &&
    x.marks.length === y.marks.length &&
    y.marks.every((m) => marks.has(m)) &&
    (Object.keys(x.blockContext) as Array<keyof BlockContext>).every((k) => x.blockContext[k] === y.blockContext[k]) &&
    a.history.canUndo === b.history.canUndo &&
    a.history.canRedo === b.history.canRedo
  );
}
