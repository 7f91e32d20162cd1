// Table commands of the handles, toolbar and menus. Each takes the view,
// answers false without one or outside a table, and gives the focus back to
// the editor after acting. Row operations keep the first row as header cells.
// Copying and cutting a table are in tableClipboard.
import { Fragment, type Node } from "prosemirror-model";
import { TextSelection, type Command, type EditorState, type Transaction } from "prosemirror-state";
import {
  addColumnAfter as libAddColumnAfter,
  addColumnBefore as libAddColumnBefore,
  addRowAfter as libAddRowAfter,
  addRowBefore as libAddRowBefore,
  deleteColumn as libDeleteColumn,
  deleteRow as libDeleteRow,
  deleteTable as libDeleteTable,
  isInTable as libIsInTable,
  selectedRect,
} from "prosemirror-tables";
import type { EditorView } from "prosemirror-view";
import { tableNode } from "../commands";

export type TableAlign = "left" | "center" | "right" | null;

function run(view: EditorView | null | undefined, command: Command): boolean {
  if (!view || !libIsInTable(view.state)) return false;
  const done = command(view.state, view.dispatch, view);
  view.focus();
  return done;
}

export function isInTable(view: EditorView | null | undefined): boolean {
  return !!view && libIsInTable(view.state);
}

/** The top-level block that holds a position, as [from, to]. */
function topLevelBlockAt(state: EditorState, pos: number): [number, number] {
  const $pos = state.doc.resolve(pos);
  if ($pos.depth === 0) return [pos, pos];
  return [$pos.before(1), $pos.after(1)];
}

/**
 * A table whose first row holds header cells. An empty selection is replaced
 * by it; otherwise it goes after the top-level block holding the selection's
 * end. The cursor goes into its first cell.
 */
export function insertTableAtSelection(rows = 3, columns = 3): Command {
  return (state, dispatch) => {
    const table = tableNode(state.schema, rows, columns);
    if (!table) return false;
    const { selection } = state;
    let tr: Transaction;
    let near: number;
    if (selection.empty) {
      const $from = selection.$from;
      const emptyBlock = $from.parent.isTextblock && $from.parent.content.size === 0 && $from.depth > 0;
      if (emptyBlock) {
        const from = $from.before();
        const $at = state.doc.resolve(from);
        if (!$at.parent.canReplaceWith($at.index(), $at.index() + 1, table.type)) return false;
        tr = state.tr.replaceWith(from, $from.after(), table);
        near = from;
      } else {
        tr = state.tr.replaceSelectionWith(table);
        near = tr.mapping.map(selection.from, -1);
      }
    } else {
      const [, after] = topLevelBlockAt(state, selection.to);
      const $after = state.doc.resolve(after);
      if (!$after.parent.canReplaceWith($after.index(), $after.index(), table.type)) return false;
      tr = state.tr.insert(after, table);
      near = after;
    }
    if (!dispatch) return true;
    // The first cell at or after where the table went.
    let cellText = -1;
    tr.doc.nodesBetween(Math.min(near, tr.doc.content.size), tr.doc.content.size, (node, pos) => {
      if (cellText >= 0) return false;
      if (node.type.spec.tableRole === "header_cell" || node.type.spec.tableRole === "cell") {
        cellText = pos + 2;
        return false;
      }
      return true;
    });
    if (cellText >= 0) tr.setSelection(TextSelection.create(tr.doc, cellText));
    dispatch(tr.scrollIntoView());
    return true;
  };
}

export function insertTable(view: EditorView | null | undefined, rows = 3, columns = 3): boolean {
  if (!view) return false;
  const done = insertTableAtSelection(rows, columns)(view.state, view.dispatch, view);
  view.focus();
  return done;
}

/** In the first row: a new empty header row goes on top and the old header becomes the first body row. */
const addRowBeforeCommand: Command = (state, dispatch) => {
  if (!libIsInTable(state)) return false;
  const rect = selectedRect(state);
  if (rect.top !== 0) return libAddRowBefore(state, dispatch);
  const { table_row: rowType, table_header: header, table_cell: cell, paragraph } = state.schema.nodes;
  if (dispatch) {
    const tr = state.tr;
    const first = rect.table.firstChild!;
    const firstPos = rect.tableStart;
    first.forEach((c, offset) => tr.setNodeMarkup(firstPos + 1 + offset, cell, c.attrs));
    const cells: Node[] = [];
    first.forEach((c) => cells.push(header.create({ ...c.attrs }, paragraph.create())));
    tr.insert(firstPos, rowType.create(null, Fragment.fromArray(cells)));
    dispatch(tr);
  }
  return true;
};

/** Deleting the first row makes the next row the header (the table rules promote it). */
const deleteRowCommand: Command = (state, dispatch) => libDeleteRow(state, dispatch);

export const addRowBefore = (view: EditorView | null | undefined) => run(view, addRowBeforeCommand);
export const addRowAfter = (view: EditorView | null | undefined) => run(view, libAddRowAfter);
export const deleteRow = (view: EditorView | null | undefined) => run(view, deleteRowCommand);
export const addColumnBefore = (view: EditorView | null | undefined) => run(view, libAddColumnBefore);
export const addColumnAfter = (view: EditorView | null | undefined) => run(view, libAddColumnAfter);
export const deleteColumn = (view: EditorView | null | undefined) => run(view, libDeleteColumn);
export const deleteTable = (view: EditorView | null | undefined) => run(view, libDeleteTable);

/** The alignment of the selection's first column (from its first row's cell). */
export function columnAlign(state: EditorState): TableAlign {
  if (!libIsInTable(state)) return null;
  const rect = selectedRect(state);
  const cell = rect.table.nodeAt(rect.map.map[rect.left]);
  return (cell?.attrs.align as TableAlign) ?? null;
}

/** Sets `align` on every cell of the selection's first column, in all rows; false when nothing changed. */
export function setAlignCommand(value: TableAlign): Command {
  return (state, dispatch) => {
    if (!libIsInTable(state)) return false;
    const rect = selectedRect(state);
    const tr = state.tr;
    const seen = new Set<number>();
    for (let row = 0; row < rect.map.height; row++) {
      const offset = rect.map.map[row * rect.map.width + rect.left];
      if (seen.has(offset)) continue;
      seen.add(offset);
      const cell = rect.table.nodeAt(offset);
      if (!cell || cell.attrs.align === value) continue;
      tr.setNodeMarkup(rect.tableStart + offset, undefined, { ...cell.attrs, align: value });
    }
    if (!tr.docChanged) return false;
    dispatch?.(tr);
    return true;
  };
}

export const setAlign = (view: EditorView | null | undefined, value: TableAlign) => run(view, setAlignCommand(value));

/** Empties every non-empty cell (one empty paragraph each), from the last cell to the first. */
export const clearTableCommand: Command = (state, dispatch) => {
  if (!libIsInTable(state)) return false;
  const { table, tableStart } = selectedRect(state);
  const paragraph = state.schema.nodes.paragraph;
  const cells: Array<{ pos: number; node: Node }> = [];
  table.descendants((node, offset) => {
    const role = node.type.spec.tableRole;
    if (role !== "cell" && role !== "header_cell") return true;
    cells.push({ pos: tableStart + offset, node });
    return false;
  });
  const tr = state.tr;
  for (const { pos, node } of cells.reverse()) {
    const empty = node.childCount === 1 && node.firstChild!.type === paragraph && node.firstChild!.content.size === 0;
    if (empty) continue;
    const filled = paragraph.createAndFill();
    if (!filled) throw new Error("表格单元格缺少可填充的段落节点");
    tr.replaceWith(pos + 1, pos + node.nodeSize - 1, filled);
  }
  if (dispatch && tr.docChanged) dispatch(tr);
  return true;
};

export const clearTable = (view: EditorView | null | undefined) => run(view, clearTableCommand);

/** Moves the top-level block at `pos` past its previous (-1) or next (1) sibling. */
export function moveTopLevelBlock(view: EditorView, pos: number, direction: -1 | 1): boolean {
  const { doc } = view.state;
  const $pos = doc.resolve(pos);
  const index = $pos.index(0);
  const node = doc.child(index);
  const otherIndex = index + direction;
  if (otherIndex < 0 || otherIndex >= doc.childCount) return false;
  const other = doc.child(otherIndex);
  const start = $pos.posAtIndex(index, 0);
  const tr = view.state.tr;
  if (direction < 0) {
    const otherStart = start - other.nodeSize;
    tr.delete(start, start + node.nodeSize).insert(otherStart, node);
  } else {
    tr.delete(start, start + node.nodeSize).insert(start + other.nodeSize, node);
  }
  view.dispatch(tr.scrollIntoView());
  view.focus();
  return true;
}

/** Whether the top-level block at `pos` has a neighbour in that direction. */
export function canMoveTopLevelBlock(doc: Node, pos: number, direction: -1 | 1): boolean {
  const index = doc.resolve(pos).index(0) + direction;
  return index >= 0 && index < doc.childCount;
}
