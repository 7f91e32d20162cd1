// The session's keyboard: formatting, block operations and the editing
// library's base keymap. A key's first handler that succeeds wins; Tab and
// Shift-Tab are always handled last so the keys never leave the editor.
import { baseKeymap, chainCommands, selectParentNode, setBlockType } from "prosemirror-commands";
import { redo, undo } from "prosemirror-history";
import { keymap } from "prosemirror-keymap";
import type { Schema } from "prosemirror-model";
import { liftListItem, sinkListItem, splitListItem } from "prosemirror-schema-list";
import { TextSelection, type Command, type Plugin } from "prosemirror-state";
import { goToNextCell } from "prosemirror-tables";
import {
  createCommandSet,
  findAncestor,
  insertBlockquoteBlock,
  insertBulletListBlock,
  insertCodeBlockBlock,
  insertHr,
  insertOrderedListBlock,
  insertParagraph,
  insertTableCommand,
  selectAllCommand,
  setHeadingLevel,
  toggleLinkOrOpenTooltip,
} from "./commands";

const INDENT = "  ";

/** Enter: an empty heading becomes a paragraph. */
const enterInEmptyHeading: Command = (state, dispatch) => {
  const { $from, empty } = state.selection;
  if (!empty || $from.parent.type !== state.schema.nodes.heading || $from.parent.content.size > 0) return false;
  return setBlockType(state.schema.nodes.paragraph)(state, dispatch);
};

/** Enter at the end of a code block ending in two line breaks leaves the block. */
const enterLeavesCodeBlock: Command = (state, dispatch) => {
  const { $from, empty } = state.selection;
  const block = $from.parent;
  if (!empty || block.type !== state.schema.nodes.code_block || $from.parentOffset !== block.content.size) return false;
  const text = block.textContent;
  if (!text.endsWith("\n\n")) return false;
  if (dispatch) {
    const trailing = text.length - text.replace(/\n+$/, "").length;
    const tr = state.tr.delete($from.pos - trailing, $from.pos);
    const after = tr.mapping.map($from.after());
    tr.insert(after, state.schema.nodes.paragraph.create());
    tr.setSelection(TextSelection.create(tr.doc, after + 1)).scrollIntoView();
    dispatch(tr);
  }
  return true;
};

/** Enter in a list item splits it; the new item takes the checked value of the item split. */
const enterSplitsItem: Command = (state, dispatch, view) => {
  const item = state.schema.nodes.list_item;
  const found = findAncestor(state.selection.$from, (n) => n.type === item);
  if (!found) return false;
  const checked = found.node.attrs.checked;
  return splitListItem(item, checked === null ? undefined : { ...found.node.attrs, checked })(state, dispatch, view);
};

const atStartOfEmpty = (state: Parameters<Command>[0], typeName: string) => {
  const { $from, empty } = state.selection;
  return empty && $from.parent.type.name === typeName && $from.parent.content.size === 0 && $from.parentOffset === 0;
};

const backspaceBlocks: Command = (state, dispatch) => {
  const { paragraph, blockquote } = state.schema.nodes;
  if (atStartOfEmpty(state, "code_block") || atStartOfEmpty(state, "heading")) {
    return setBlockType(paragraph)(state, dispatch);
  }
  const { $from } = state.selection;
  if (atStartOfEmpty(state, "paragraph") && $from.depth >= 2) {
    const quote = $from.node(-1);
    if (quote.type === blockquote && quote.childCount === 1) {
      if (dispatch) {
        const from = $from.before(-1);
        const tr = state.tr.replaceWith(from, from + quote.nodeSize, paragraph.create());
        tr.setSelection(TextSelection.create(tr.doc, from + 1));
        dispatch(tr);
      }
      return true;
    }
  }
  return false;
};

const codeIndent: Command = (state, dispatch) => {
  if (state.selection.$from.parent.type !== state.schema.nodes.code_block) return false;
  dispatch?.(state.tr.insertText(INDENT));
  return true;
};

const codeOutdent: Command = (state, dispatch) => {
  const { $from } = state.selection;
  if ($from.parent.type !== state.schema.nodes.code_block) return false;
  const text = $from.parent.textContent;
  const lineStart = text.lastIndexOf("\n", $from.parentOffset - 1) + 1;
  const blanks = /^ {0,2}/.exec(text.slice(lineStart))![0].length;
  if (blanks > 0 && dispatch) {
    const at = $from.start() + lineStart;
    dispatch(state.tr.delete(at, at + blanks));
  }
  return true;
};

const hardBreak: Command = (state, dispatch) => {
  const br = state.schema.nodes.hard_break;
  if (!br) return false;
  dispatch?.(state.tr.replaceSelectionWith(br.create()).scrollIntoView());
  return true;
};

const always: Command = () => true;

/** The session's keymaps, in order: its own, the base keymap, tables, then the Tab catch-all. */
export function buildKeymaps(schema: Schema): Plugin[] {
  const c = createCommandSet(schema);
  const item = schema.nodes.list_item;
  const headings: Record<string, Command> = {};
  for (let level = 0; level <= 6; level++) headings[`Mod-Alt-${level}`] = setHeadingLevel(level);
  const own: Record<string, Command> = {
    "Mod-z": undo,
    "Mod-y": redo,
    "Mod-Shift-z": redo,
    "Mod-b": c.toggleBold,
    "Mod-i": c.toggleItalic,
    "Mod-e": c.toggleCode,
    "Mod-Shift-s": c.toggleStrikeThrough,
    "Mod-u": c.toggleUnderline,
    "Mod-Shift-h": c.toggleHighlight,
    "Mod-.": c.toggleSup,
    "Mod-,": c.toggleSub,
    "Mod-k": toggleLinkOrOpenTooltip,
    "Mod-Alt-t": insertTableCommand(3, 3),
    "Shift-Enter": hardBreak,
    "Mod-Enter": insertParagraph,
    Enter: chainCommands(enterInEmptyHeading, enterLeavesCodeBlock, enterSplitsItem),
    Backspace: backspaceBlocks,
    ...headings,
    "Mod-Alt-8": insertBulletListBlock,
    "Mod-Alt-9": insertOrderedListBlock,
    "Mod-Shift-b": insertBlockquoteBlock,
    "Mod-Alt-c": insertCodeBlockBlock,
    "Mod-Alt-h": insertHr,
    Escape: selectParentNode,
    "Mod-a": selectAllCommand,
    Tab: chainCommands(codeIndent, sinkListItem(item)),
    "Shift-Tab": chainCommands(codeOutdent, liftListItem(item)),
  };
  const plugins = [keymap(own), keymap(baseKeymap)];
  if (schema.nodes.table) plugins.push(keymap({ Tab: goToNextCell(1), "Shift-Tab": goToNextCell(-1) }));
  plugins.push(keymap({ Tab: always, "Shift-Tab": always }));
  return plugins;
}
