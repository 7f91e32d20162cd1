// Where the cursor goes after the program put or passed a block: a text
// position right after it, never a node selection of the block that follows
// (which the next key or paste would replace). Only the user selects nodes.
import { Selection, TextSelection, type Transaction } from "prosemirror-state";

/**
 * Puts a text cursor at `end` (a position between blocks): at the start of
 * the text block that follows, else in an empty paragraph put there, else at
 * the nearest text position.
 */
export function textCursorAfter(tr: Transaction, end: number): Transaction {
  const $end = tr.doc.resolve(Math.min(end, tr.doc.content.size));
  const next = $end.nodeAfter;
  if (next?.isTextblock) return tr.setSelection(TextSelection.create(tr.doc, $end.pos + 1));
  const paragraph = tr.doc.type.schema.nodes.paragraph;
  if (paragraph && $end.parent.canReplaceWith($end.index(), $end.index(), paragraph)) {
    tr.insert($end.pos, paragraph.create());
    return tr.setSelection(TextSelection.create(tr.doc, $end.pos + 1));
  }
  const near = Selection.findFrom($end, 1, true) ?? Selection.findFrom($end, -1, true);
  return near ? tr.setSelection(near) : tr;
}
