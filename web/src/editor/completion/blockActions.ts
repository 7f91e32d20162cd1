// Block changes shared by the format completion and the slash menu; each
// runs on the view after the typed trigger text is gone.
import { setBlockType, toggleMark, wrapIn } from "prosemirror-commands";
import type { NodeType } from "prosemirror-model";
import { liftListItem, sinkListItem, wrapInList } from "prosemirror-schema-list";
import { TextSelection, type Command } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createCommandSet, toggleTaskList } from "../commands";
import { insertTableAtSelection } from "../tables/tableCommands";

export type ViewAction = (view: EditorView) => boolean;

const run =
  (command: Command): ViewAction =>
  (view) =>
    command(view.state, view.dispatch, view);

export const toMark =
  (name: string): ViewAction =>
  (view) => {
    const type = view.state.schema.marks[name];
    if (!type) return false;
    if (name === "sup" || name === "sub")
      return run(createCommandSet(view.state.schema)[name === "sup" ? "toggleSup" : "toggleSub"])(view);
    return run(toggleMark(type))(view);
  };

/** Bold and italic for the text typed next. */
export const boldItalic: ViewAction = (view) => {
  const { strong, em } = view.state.schema.marks;
  if (!strong || !em) return false;
  const marks = view.state.storedMarks ?? view.state.selection.$from.marks();
  view.dispatch(view.state.tr.setStoredMarks(em.create().addToSet(strong.create().addToSet(marks))));
  return true;
};

export const toBlock =
  (pick: (nodes: Record<string, NodeType>) => NodeType | undefined, attrs?: Record<string, unknown>): ViewAction =>
  (view) => {
    const type = pick(view.state.schema.nodes);
    return type ? run(setBlockType(type, attrs))(view) : false;
  };

export const toHeading = (level: number) => toBlock((n) => n.heading, { level });
export const toParagraph = toBlock((n) => n.paragraph);
export const toCodeBlock = toBlock((n) => n.code_block);
export const toBlockquote: ViewAction = (view) => run(wrapIn(view.state.schema.nodes.blockquote))(view);
export const toBulletList: ViewAction = (view) => run(wrapInList(view.state.schema.nodes.bullet_list))(view);
export const toOrderedList: ViewAction = (view) => run(wrapInList(view.state.schema.nodes.ordered_list))(view);
export const toTaskList: ViewAction = (view) => run(toggleTaskList)(view);
export const sinkItem: ViewAction = (view) => run(sinkListItem(view.state.schema.nodes.list_item))(view);
export const liftItem: ViewAction = (view) => run(liftListItem(view.state.schema.nodes.list_item))(view);
export const insertTable3: ViewAction = (view) => run(insertTableAtSelection(3, 3))(view);

/** A horizontal rule at the start of the cursor's block; an empty block becomes the rule. */
export const hrAtBlockStart: ViewAction = (view) => {
  const { hr } = view.state.schema.nodes;
  const { $from } = view.state.selection;
  if (!hr || !$from.parent.isTextblock || $from.depth < 1) return false;
  const start = $from.before();
  const $start = view.state.doc.resolve(start);
  if (!$start.parent.canReplaceWith($start.index(), $start.index(), hr)) return false;
  const tr = view.state.tr;
  if ($from.parent.content.size === 0 && $start.index() < $start.parent.childCount - 1) {
    tr.replaceWith(start, $from.after(), hr.create());
    tr.setSelection(TextSelection.near(tr.doc.resolve(Math.min(start + 1, tr.doc.content.size))));
  } else {
    tr.insert(start, hr.create());
    tr.setSelection(TextSelection.create(tr.doc, tr.mapping.map($from.pos)));
  }
  view.dispatch(tr.scrollIntoView());
  return true;
};

/** Deletes the text from `from` to the cursor (the typed trigger and filter). */
export function deleteTyped(view: EditorView, from: number): void {
  const to = view.state.selection.from;
  if (to > from) view.dispatch(view.state.tr.delete(from, to));
}
