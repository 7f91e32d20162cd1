// The editing commands shared by the keymap, the toolbars and menus, the
// slash menu and the session's command registry. Every command has the
// editing library's form (state, dispatch, view) → bool and answers false
// when the schema lacks what it needs.
import { lift, selectAll as selectWholeDocument, setBlockType, toggleMark, wrapIn } from "prosemirror-commands";
import { Fragment, type MarkType, type Node, type NodeType, type ResolvedPos, type Schema } from "prosemirror-model";
import { liftListItem, wrapInList } from "prosemirror-schema-list";
import { NodeSelection, TextSelection, type Command, type EditorState, type Transaction } from "prosemirror-state";
import { CellSelection } from "prosemirror-tables";
import type { EditorView } from "prosemirror-view";
import { bareAddressAt } from "./links/autolink";
import { textCursorAfter } from "./textCursor";

export type EditorCommand = Command;

/** Opens the link tooltip over a range; installed by the link tooltip when it exists. */
export type LinkTooltipOpener = (view: EditorView, from: number, to: number) => void;

let linkTooltipOpener: LinkTooltipOpener | null = null;

/** Installs (or with null removes) the link tooltip that `toggleLinkOrOpenTooltip` opens. */
export function setLinkTooltipOpener(opener: LinkTooltipOpener | null): void {
  linkTooltipOpener = opener;
}

const never: Command = () => false;

function markToggle(type: MarkType | undefined): Command {
  return type ? toggleMark(type) : never;
}

// ---------------------------------------------------------------- finding

/** The innermost ancestor (depth and node) whose type passes the test. */
export function findAncestor(
  $pos: ResolvedPos,
  test: (node: Node) => boolean,
): { depth: number; node: Node; pos: number } | null {
  for (let d = $pos.depth; d > 0; d--) {
    const node = $pos.node(d);
    if (test(node)) return { depth: d, node, pos: $pos.before(d) };
  }
  return null;
}

function isList(schema: Schema) {
  return (node: Node) => node.type === schema.nodes.bullet_list || node.type === schema.nodes.ordered_list;
}

export function inTable(state: EditorState): boolean {
  const table = state.schema.nodes.table;
  return Boolean(table && findAncestor(state.selection.$from, (n) => n.type === table));
}

/** Whether the cursor stands in code: a code block, or text with the code mark. */
export function cursorInCode(state: EditorState): boolean {
  const { $from } = state.selection;
  if ($from.parent.type.spec.code) return true;
  const code = state.schema.marks.code;
  return !!code && !!code.isInSet(state.storedMarks ?? $from.marks());
}

// ---------------------------------------------------------------- marks

function toggleSupSub(self: "sup" | "sub"): Command {
  const other = self === "sup" ? "sub" : "sup";
  return (state, dispatch) => {
    const type = state.schema.marks[self];
    const otherType = state.schema.marks[other];
    if (!type || !otherType) return false;
    const { selection } = state;
    if (selection instanceof NodeSelection) return false;
    const tr = state.tr;
    if (selection.empty) {
      const marks = state.storedMarks ?? selection.$from.marks();
      let next = otherType.removeFromSet(marks);
      next = type.isInSet(next) ? type.removeFromSet(next) : type.create().addToSet(next);
      tr.setStoredMarks(next);
    } else {
      const { from, to } = selection;
      tr.removeMark(from, to, otherType);
      if (state.doc.rangeHasMark(from, to, type)) tr.removeMark(from, to, type);
      else tr.addMark(from, to, type.create());
    }
    dispatch?.(tr);
    return true;
  };
}

function linkRangeAt(state: EditorState): { from: number; to: number } | null {
  const link = state.schema.marks.link;
  const { $from, from, to, empty } = state.selection;
  if (!empty) return state.doc.rangeHasMark(from, to, link) ? { from, to } : null;
  const inLink = link.isInSet(state.storedMarks ?? $from.marks());
  if (!inLink) return null;
  // The whole run of text the cursor stands in that carries this link.
  const parent = $from.parent;
  const start = $from.start();
  let runFrom = -1;
  let runTo = -1;
  parent.forEach((child, offset) => {
    const childFrom = start + offset;
    const childTo = childFrom + child.nodeSize;
    const has = child.isText && inLink.isInSet(child.marks);
    if (has && runFrom < 0 && childTo >= from) runFrom = childFrom;
    if (has && runFrom >= 0 && (runTo < 0 || runTo === childFrom)) runTo = childTo;
  });
  return runFrom >= 0 ? { from: runFrom, to: Math.max(runTo, from) } : null;
}

export const toggleLinkOrOpenTooltip: Command = (state, dispatch, view) => {
  const link = state.schema.marks.link;
  if (!link) return false;
  const { $from, empty } = state.selection;
  if (empty && !$from.parent.type.allowsMarkType(link)) return false;
  const existing = linkRangeAt(state);
  if (existing) {
    dispatch?.(state.tr.removeMark(existing.from, existing.to, link));
    return true;
  }
  if (!linkTooltipOpener || !view) return false;
  if (!dispatch) return true;
  let { from, to } = state.selection;
  if (empty) {
    const text = linkDefaultText();
    const tr = state.tr.insertText(text, from);
    to = from + text.length;
    tr.setSelection(TextSelection.create(tr.doc, from, to));
    dispatch(tr);
  }
  linkTooltipOpener(view, from, to);
  return true;
};

let linkDefaultText = () => "链接";

/** The text inserted to be linked when the link command runs on an empty selection. */
export function setLinkDefaultText(text: () => string): void {
  linkDefaultText = text;
}

/** Links the bare web or mail address under the position (default: the selection's start). */
export function convertAutolinkToLink(pos?: number): Command {
  return (state, dispatch) => {
    const link = state.schema.marks.link;
    if (!link) return false;
    const found = bareAddressAt(state, pos ?? state.selection.from);
    if (!found) return false;
    dispatch?.(state.tr.addMark(found.from, found.to, link.create({ href: found.href })));
    return true;
  };
}

export const clearFormatting: Command = (state, dispatch) => {
  const { empty, from, to } = state.selection;
  if (empty) {
    const stored = state.storedMarks;
    if (!stored || stored.length === 0) return false;
    dispatch?.(state.tr.setStoredMarks([]));
    return true;
  }
  dispatch?.(state.tr.removeMark(from, to));
  return true;
};

// ---------------------------------------------------------------- blocks

/** 0 makes the text block a paragraph, 1-6 a heading; nothing when it already is one. */
export function setHeadingLevel(level: number): Command {
  return (state, dispatch) => {
    const { paragraph, heading } = state.schema.nodes;
    const { $from } = state.selection;
    if (!$from.parent.isTextblock) return false;
    if (level === 0) {
      if ($from.parent.type === paragraph) return false;
      return setBlockType(paragraph)(state, dispatch);
    }
    if (!heading || level < 1 || level > 6) return false;
    if ($from.parent.type === heading && $from.parent.attrs.level === level) return false;
    return setBlockType(heading, { level })(state, dispatch);
  };
}

function setListType(tr: Transaction, pos: number, node: Node, type: NodeType, plainItems: boolean): void {
  tr.setNodeMarkup(pos, type, type === node.type ? node.attrs : type.name === "ordered_list" ? { order: 1 } : null);
  if (!plainItems) return;
  node.forEach((item, offset) => {
    if (item.attrs.checked !== null) tr.setNodeMarkup(pos + 1 + offset, undefined, { ...item.attrs, checked: null });
  });
}

const hasTaskItem = (list: Node) => {
  let found = false;
  list.forEach((item) => {
    if (item.attrs.checked !== null) found = true;
  });
  return found;
};

export const toggleBulletList: Command = (state, dispatch) => {
  const { bullet_list: bullet, list_item: item } = state.schema.nodes;
  const list = findAncestor(state.selection.$from, isList(state.schema));
  if (!list) return wrapInList(bullet)(state, dispatch);
  if (list.node.type === bullet) {
    if (hasTaskItem(list.node)) {
      if (dispatch) {
        const tr = state.tr;
        setListType(tr, list.pos, list.node, bullet, true);
        dispatch(tr);
      }
      return true;
    }
    return liftListItem(item)(state, dispatch);
  }
  if (dispatch) {
    const tr = state.tr;
    setListType(tr, list.pos, list.node, bullet, false);
    dispatch(tr);
  }
  return true;
};

export const toggleOrderedList: Command = (state, dispatch) => {
  const { ordered_list: ordered, list_item: item } = state.schema.nodes;
  const list = findAncestor(state.selection.$from, isList(state.schema));
  if (!list) return wrapInList(ordered)(state, dispatch);
  if (list.node.type === ordered) return liftListItem(item)(state, dispatch);
  if (dispatch) {
    const tr = state.tr;
    setListType(tr, list.pos, list.node, ordered, true);
    dispatch(tr);
  }
  return true;
};

export const toggleTaskList: Command = (state, dispatch) => {
  const { bullet_list: bullet, list_item: itemType } = state.schema.nodes;
  const { selection } = state;
  const list = findAncestor(selection.$from, isList(state.schema));
  if (!list) {
    const wrap = wrapInList(bullet);
    if (!dispatch) return wrap(state);
    return wrap(state, (tr) => {
      // Every item of the new list becomes an unchecked task.
      const $start = tr.doc.resolve(tr.mapping.map(selection.from));
      const made = findAncestor($start, (n) => n.type === bullet);
      if (made) {
        made.node.forEach((child, offset) => {
          tr.setNodeMarkup(made.pos + 1 + offset, undefined, { ...child.attrs, checked: false });
        });
      }
      dispatch(tr);
    });
  }
  // The items a range touches at this list's level; for a cursor, or when
  // the range touches none, every item of the list.
  const items: Array<{ pos: number; node: Node }> = [];
  list.node.forEach((child, offset) => {
    const pos = list.pos + 1 + offset;
    if (!selection.empty && pos + child.nodeSize > selection.from && pos < selection.to)
      items.push({ pos, node: child });
  });
  if (items.length === 0) list.node.forEach((child, offset) => items.push({ pos: list.pos + 1 + offset, node: child }));
  const isTask = (n: Node) => n.attrs.checked !== null;
  if (selection.empty) {
    if (items.some((i) => isTask(i.node))) return liftListItem(itemType)(state, dispatch);
    if (dispatch) {
      const tr = state.tr;
      if (list.node.type !== bullet) tr.setNodeMarkup(list.pos, bullet);
      for (const i of items) tr.setNodeMarkup(i.pos, undefined, { ...i.node.attrs, checked: false });
      dispatch(tr);
    }
    return true;
  }
  if (dispatch) {
    const tr = state.tr;
    if (items.some((i) => !isTask(i.node)) && list.node.type !== bullet) tr.setNodeMarkup(list.pos, bullet);
    for (const i of items)
      tr.setNodeMarkup(i.pos, undefined, { ...i.node.attrs, checked: isTask(i.node) ? null : false });
    dispatch(tr);
  }
  return true;
};

export const toggleBlockquote: Command = (state, dispatch) => {
  const { blockquote } = state.schema.nodes;
  const { selection } = state;
  const frontmatter = state.schema.nodes.yaml_frontmatter;
  if (frontmatter && selection instanceof NodeSelection && selection.node.type === frontmatter) return false;
  const { $from } = selection;
  if ($from.depth >= 2 && $from.node(-1).type === blockquote) return lift(state, dispatch);
  return wrapIn(blockquote)(state, dispatch);
};

export const toggleCodeBlock: Command = (state, dispatch) => {
  const { code_block: code, paragraph } = state.schema.nodes;
  if (state.selection.$from.parent.type === code) return setBlockType(paragraph)(state, dispatch);
  return setBlockType(code)(state, dispatch);
};

export const insertHr: Command = (state, dispatch) => {
  const hr = state.schema.nodes.hr;
  if (!hr) return false;
  dispatch?.(state.tr.replaceSelectionWith(hr.create()).scrollIntoView());
  return true;
};

/** After the innermost list item, blockquote, code block or table (or a selected block node): an empty paragraph. */
export const insertParagraph: Command = (state, dispatch) => {
  const { paragraph, list_item, blockquote, code_block, table } = state.schema.nodes;
  const { selection } = state;
  let after: number | null = null;
  if (selection instanceof NodeSelection && selection.node.isBlock) after = selection.to;
  else {
    const found = findAncestor(selection.$from, (n) => [list_item, blockquote, code_block, table].includes(n.type));
    if (found) after = found.pos + found.node.nodeSize;
  }
  if (after === null) return false;
  const $after = state.doc.resolve(after);
  if (!$after.parent.canReplaceWith($after.index(), $after.index(), paragraph)) return false;
  if (dispatch) {
    const tr = state.tr.insert(after, paragraph.create());
    tr.setSelection(TextSelection.create(tr.doc, after + 1)).scrollIntoView();
    dispatch(tr);
  }
  return true;
};

/** In a table: first all its cells, then (all cells already selected) the whole document. */
export const selectAllCommand: Command = (state, dispatch) => {
  const table = state.schema.nodes.table;
  const found = table ? findAncestor(state.selection.$from, (n) => n.type === table) : null;
  if (!found) return selectWholeDocument(state, dispatch);
  let firstCell = -1;
  let lastCell = -1;
  found.node.descendants((node, offset) => {
    const role = node.type.spec.tableRole;
    if (role !== "cell" && role !== "header_cell") return true;
    const at = found.pos + 1 + offset;
    if (firstCell < 0) firstCell = at;
    lastCell = at;
    return false;
  });
  if (firstCell < 0) return selectWholeDocument(state, dispatch);
  const all = CellSelection.create(state.doc, firstCell, lastCell);
  const sel = state.selection;
  const already =
    sel instanceof CellSelection &&
    sel.$anchorCell.pos === all.$anchorCell.pos &&
    sel.$headCell.pos === all.$headCell.pos;
  if (already) return selectWholeDocument(state, dispatch);
  dispatch?.(state.tr.setSelection(all));
  return true;
};

/**
 * Puts a block where the cursor is: an empty text block is replaced, at a
 * position between blocks it goes there, otherwise right after the text
 * block, so no typed text is replaced.
 */
function placeBlock(state: EditorState, block: Node, atPos?: number): { tr: Transaction; pos: number } | null {
  const tr = state.tr;
  const $pos = state.doc.resolve(atPos ?? state.selection.from);
  let pos: number;
  if ($pos.parent.isTextblock) {
    const depth = $pos.depth;
    const start = $pos.before(depth);
    const end = $pos.after(depth);
    if ($pos.parent.content.size === 0) {
      const $start = state.doc.resolve(start);
      if (!$start.parent.canReplaceWith($start.index(), $start.index() + 1, block.type)) return null;
      tr.replaceWith(start, end, block);
      pos = start;
    } else {
      const $end = state.doc.resolve(end);
      if (!$end.parent.canReplaceWith($end.index(), $end.index(), block.type)) return null;
      tr.insert(end, block);
      pos = end;
    }
  } else {
    pos = atPos ?? state.selection.to;
    const $at = state.doc.resolve(pos);
    if (!$at.parent.canReplaceWith($at.index(), $at.index(), block.type)) return null;
    tr.insert(pos, block);
  }
  return { tr, pos };
}

/** Inserts a block node; answers the insert position (-1 without a node or a place). */
export function insertBlockNode(
  view: EditorView | null,
  node: Node | null,
  options: { atPos?: number; scrollIntoView?: boolean } = {},
): number {
  if (!view || !node) return -1;
  const placed = placeBlock(view.state, node, options.atPos);
  if (!placed) return -1;
  const { tr, pos } = placed;
  textCursorAfter(tr, pos + node.nodeSize);
  if (options.scrollIntoView) tr.scrollIntoView();
  view.dispatch(tr);
  return pos;
}

/** A new container (list, quote, code block, table) where the cursor is, the cursor inside it. */
function insertContainer(make: (schema: Schema) => Node | null): Command {
  return (state, dispatch) => {
    const block = make(state.schema);
    if (!block) return false;
    const placed = placeBlock(state, block);
    if (!placed) return false;
    if (dispatch) {
      const { tr, pos } = placed;
      tr.setSelection(TextSelection.near(tr.doc.resolve(pos + 1))).scrollIntoView();
      dispatch(tr);
    }
    return true;
  };
}

export function tableNode(schema: Schema, rows = 3, columns = 3): Node | null {
  const { table, table_row: row, table_cell: cell, table_header: header, paragraph } = schema.nodes;
  if (!table || !row || !cell || !header || rows < 1 || columns < 1) return null;
  const makeRow = (cellType: NodeType) =>
    row.create(
      null,
      Fragment.fromArray(Array.from({ length: columns }, () => cellType.create(null, paragraph.create()))),
    );
  return table.create(
    null,
    Fragment.fromArray([makeRow(header), ...Array.from({ length: rows - 1 }, () => makeRow(cell))]),
  );
}

export function insertTableCommand(rows = 3, columns = 3): Command {
  return insertContainer((schema) => tableNode(schema, rows, columns));
}

const emptyItem = (schema: Schema) => schema.nodes.list_item.create(null, schema.nodes.paragraph.create());

/** Leaves a code block when in one; otherwise makes the container. */
function leaveCodeOr(make: (schema: Schema) => Node | null): Command {
  const insert = insertContainer(make);
  return (state, dispatch) => {
    const { $from } = state.selection;
    if ($from.parent.type === state.schema.nodes.code_block) return exitCodeBlockBelow(state, dispatch);
    return insert(state, dispatch);
  };
}

export const insertBulletListBlock = leaveCodeOr((s) => s.nodes.bullet_list.create(null, emptyItem(s)));
export const insertOrderedListBlock = leaveCodeOr((s) => s.nodes.ordered_list.create({ order: 1 }, emptyItem(s)));
export const insertBlockquoteBlock = leaveCodeOr((s) => s.nodes.blockquote.create(null, s.nodes.paragraph.create()));
export const insertCodeBlockBlock = leaveCodeOr((s) => s.nodes.code_block.create());

/** A new paragraph after the code block the cursor is in, cursor there. */
export const exitCodeBlockBelow: Command = (state, dispatch) => {
  const { $from } = state.selection;
  if ($from.parent.type !== state.schema.nodes.code_block) return false;
  const after = $from.after();
  if (dispatch) {
    const tr = state.tr.insert(after, state.schema.nodes.paragraph.create());
    tr.setSelection(TextSelection.create(tr.doc, after + 1)).scrollIntoView();
    dispatch(tr);
  }
  return true;
};

// ---------------------------------------------------------------- the set

export interface CommandSet {
  toggleBold: Command;
  toggleItalic: Command;
  toggleCode: Command;
  toggleStrikeThrough: Command;
  toggleHighlight: Command;
  toggleUnderline: Command;
  toggleLink: Command;
  toggleSup: Command;
  toggleSub: Command;
  toggleLinkOrOpenTooltip: Command;
  convertAutolinkToLink: Command;
  setHeading1: Command;
  setHeading2: Command;
  setHeading3: Command;
  setHeading4: Command;
  setHeading5: Command;
  setHeading6: Command;
  toggleBulletList: Command;
  toggleOrderedList: Command;
  toggleTaskList: Command;
  toggleBlockquote: Command;
  toggleCodeBlock: Command;
  insertHr: Command;
  insertParagraph: Command;
  clearFormatting: Command;
  selectAll: Command;
  insertTable: Command;
}

/** The command set of a schema, by registry name. */
export function createCommandSet(schema: Schema): CommandSet {
  const m = schema.marks;
  return {
    toggleBold: markToggle(m.strong),
    toggleItalic: markToggle(m.em),
    toggleCode: markToggle(m.code),
    toggleStrikeThrough: markToggle(m.strike_through),
    toggleHighlight: markToggle(m.highlight),
    toggleUnderline: markToggle(m.underline),
    toggleLink: markToggle(m.link),
    toggleSup: toggleSupSub("sup"),
    toggleSub: toggleSupSub("sub"),
    toggleLinkOrOpenTooltip,
    convertAutolinkToLink: convertAutolinkToLink(),
    setHeading1: setHeadingLevel(1),
    setHeading2: setHeadingLevel(2),
    setHeading3: setHeadingLevel(3),
    setHeading4: setHeadingLevel(4),
    setHeading5: setHeadingLevel(5),
    setHeading6: setHeadingLevel(6),
    toggleBulletList,
    toggleOrderedList,
    toggleTaskList,
    toggleBlockquote,
    toggleCodeBlock,
    insertHr,
    insertParagraph,
    clearFormatting,
    selectAll: selectAllCommand,
    insertTable: insertTableCommand(),
  };
}
