// What the editor's context menu offers where the user right-clicked: the
// definitions in order, each shown when its context, schema and the
// cursor's place allow, then the list indents, the insert menu and the
// plugins' items. One divider stands between neighbouring entries.
import { setBlockType, lift } from "prosemirror-commands";
import type { Schema } from "prosemirror-model";
import { liftListItem, sinkListItem } from "prosemirror-schema-list";
import { NodeSelection, type Command, type EditorState } from "prosemirror-state";
import { undo, redo } from "prosemirror-history";
import type { EditorView } from "prosemirror-view";
import {
  cursorInCode,
  findAncestor,
  insertHr,
  selectAllCommand,
  setHeadingLevel,
  toggleBlockquote,
  toggleBulletList,
  toggleCodeBlock,
  toggleLinkOrOpenTooltip,
  toggleOrderedList,
  toggleTaskList,
} from "../commands";
import {
  copyMarkdownOfSelection,
  copyPlainTextOfSelection,
  copySelection,
  pasteFromClipboard,
} from "../clipboard/selectionClipboard";
import { startEmojiCompletion } from "../emoji/emojiStore";
import { insertFootnoteReference } from "../footnotes/footnoteCommands";
import { insertActionFor, type InsertActionId } from "../insertActions";
import { insertTableAtSelection } from "../tables/tableCommands";

export type MenuContext = "selected" | "empty";

type Run = (view: EditorView) => unknown;

export type MenuNode =
  | { kind: "item"; key: string; label: string; run?: Run; disabled?: boolean; children?: MenuNode[] }
  | { kind: "row"; key: string; items: Array<{ key: string; label: string; run: Run }> }
  | { kind: "divider" };

interface Def {
  key: string;
  label: string;
  contexts: MenuContext[];
  /** The schema has what the entry needs. */
  needs?: (schema: Schema) => boolean;
  run?: Run;
  children?: Def[];
  /** Entries shown side by side (the clipboard row), or one after another without dividers (undo, redo). */
  row?: boolean;
  flat?: boolean;
  /** The label is shown as it stands (H1 … H6), not as a message key. */
  literal?: boolean;
}

export interface PluginMenuItem {
  key: string;
  label: string;
  contexts?: MenuContext[];
  test?: (state: EditorState) => boolean;
  run: Run;
  /** A submenu of the plugin's own entries. */
  children?: Array<{ key: string; label: string; run: Run }>;
}

const BOTH: MenuContext[] = ["selected", "empty"];

const command =
  (c: Command): Run =>
  (view) => {
    if (view.state.selection instanceof NodeSelection) return false;
    const done = c(view.state, view.dispatch, view);
    if (done) view.focus();
    return done;
  };

/** The block command after lifting a task item out of its list (nothing when that fails). */
const outOfTask =
  (c: Command): Run =>
  (view) => {
    if (view.state.selection instanceof NodeSelection) return false;
    const { list_item: item } = view.state.schema.nodes;
    const found = findAncestor(view.state.selection.$from, (n) => n.type === item);
    if (found && found.node.attrs.checked !== null) {
      if (!liftListItem(item)(view.state, view.dispatch)) return false;
    }
    return command(c)(view);
  };

const toParagraph: Command = (state, dispatch) => {
  const { list_item: item, blockquote, paragraph } = state.schema.nodes;
  const { $from } = state.selection;
  if (findAncestor($from, (n) => n.type === item)) return liftListItem(item)(state, dispatch);
  if ($from.depth >= 2 && $from.node(-1).type === blockquote) return lift(state, dispatch);
  if ($from.parent.isTextblock && $from.parent.type !== paragraph) return setBlockType(paragraph)(state, dispatch);
  return false;
};

const insertAction =
  (id: InsertActionId): Run =>
  (view) =>
    insertActionFor(id)?.(view) ?? false;
const hasAction = (id: InsertActionId) => () => insertActionFor(id) !== null;
const node =
  (...names: string[]) =>
  (s: Schema) =>
    names.every((n) => !!s.nodes[n]);
const mark = (name: string) => (s: Schema) => !!s.marks[name];

const INSERT_SELECTED: Def[] = [
  {
    key: "insertFootnote",
    label: "contextMenu.insertFootnote",
    contexts: BOTH,
    needs: node("footnoteRef"),
    run: (v) => insertFootnoteReference(v),
  },
  { key: "insertEmoji", label: "contextMenu.insertEmoji", contexts: BOTH, run: (v) => startEmojiCompletion(v) },
  {
    key: "insertInlineMath",
    label: "contextMenu.insertInlineMath",
    contexts: BOTH,
    needs: (s) => node("inlineMath")(s) && hasAction("inlineMath")(),
    run: insertAction("inlineMath"),
  },
  {
    key: "insertDisplayMath",
    label: "contextMenu.insertDisplayMath",
    contexts: BOTH,
    needs: (s) => node("math")(s) && hasAction("displayMath")(),
    run: insertAction("displayMath"),
  },
  {
    key: "insertMermaid",
    label: "contextMenu.insertMermaid",
    contexts: BOTH,
    needs: (s) => node("mermaid")(s) && hasAction("mermaid")(),
    run: insertAction("mermaid"),
  },
];

const CONVERT: Def[] = [
  {
    key: "convert-heading",
    label: "contextMenu.heading",
    contexts: BOTH,
    needs: node("heading"),
    children: [1, 2, 3, 4, 5, 6].map((n) => ({
      key: `convert-h${n}`,
      label: `H${n}`,
      literal: true,
      contexts: BOTH,
      run: outOfTask(setHeadingLevel(n)),
    })),
  },
  { key: "divider", label: "", contexts: BOTH },
  {
    key: "convert-blockquote",
    label: "contextMenu.blockquote",
    contexts: BOTH,
    needs: node("blockquote"),
    run: outOfTask(toggleBlockquote),
  },
  {
    key: "convert-codeblock",
    label: "contextMenu.codeBlock",
    contexts: BOTH,
    needs: node("code_block"),
    run: outOfTask(toggleCodeBlock),
  },
  {
    key: "convert-paragraph",
    label: "contextMenu.paragraph",
    contexts: BOTH,
    needs: node("paragraph"),
    run: command(toParagraph),
  },
  { key: "divider", label: "", contexts: BOTH },
  {
    key: "convert-bullet-list",
    label: "contextMenu.bulletList",
    contexts: BOTH,
    needs: node("bullet_list"),
    run: command(toggleBulletList),
  },
  {
    key: "convert-ordered-list",
    label: "contextMenu.orderedList",
    contexts: BOTH,
    needs: node("ordered_list"),
    run: command(toggleOrderedList),
  },
  {
    key: "convert-task",
    label: "contextMenu.taskList",
    contexts: BOTH,
    needs: node("bullet_list", "list_item"),
    run: command(toggleTaskList),
  },
];

const DEFINITIONS: Def[] = [
  {
    key: "clipboard",
    label: "",
    contexts: ["selected"],
    row: true,
    children: [
      { key: "copy", label: "contextMenu.copy", contexts: ["selected"], run: (v) => copySelection(v, false) },
      { key: "cut", label: "contextMenu.cut", contexts: ["selected"], run: (v) => copySelection(v, true) },
      { key: "paste", label: "contextMenu.paste", contexts: ["selected"], run: (v) => pasteFromClipboard(v, false) },
    ],
  },
  {
    key: "copy-as",
    label: "contextMenu.copyAs",
    contexts: ["selected"],
    children: [
      {
        key: "copy-as-markdown",
        label: "contextMenu.copyAsMarkdown",
        contexts: ["selected"],
        run: (v) => copyMarkdownOfSelection(v),
      },
      {
        key: "copy-as-plain",
        label: "contextMenu.copyAsPlain",
        contexts: ["selected"],
        run: (v) => copyPlainTextOfSelection(v),
      },
    ],
  },
  { key: "paste", label: "contextMenu.paste", contexts: ["empty"], run: (v) => pasteFromClipboard(v, false) },
  { key: "paste-as-plain", label: "contextMenu.pasteAsPlain", contexts: BOTH, run: (v) => pasteFromClipboard(v, true) },
  { key: "selectAll", label: "contextMenu.selectAll", contexts: BOTH, run: command(selectAllCommand) },
  {
    key: "history",
    label: "",
    contexts: ["empty"],
    flat: true,
    children: [
      { key: "undo", label: "contextMenu.undo", contexts: ["empty"], run: command(undo) },
      { key: "redo", label: "contextMenu.redo", contexts: ["empty"], run: command(redo) },
    ],
  },
  { key: "convert", label: "contextMenu.convert", contexts: BOTH, children: CONVERT },
  {
    key: "insertLink",
    label: "contextMenu.insertLink",
    contexts: ["selected"],
    needs: mark("link"),
    run: command(toggleLinkOrOpenTooltip),
  },
  { key: "insert-menu-selected", label: "contextMenu.insert", contexts: ["selected"], children: INSERT_SELECTED },
];

const INSERT_MENU: Def[] = [
  {
    key: "convert-table",
    label: "contextMenu.table",
    contexts: ["empty"],
    needs: node("table", "table_row"),
    run: command(insertTableAtSelection(3, 3)),
  },
  {
    key: "insertLink",
    label: "contextMenu.insertLink",
    contexts: ["empty"],
    needs: mark("link"),
    run: command(toggleLinkOrOpenTooltip),
  },
  {
    key: "insertImage",
    label: "contextMenu.insertImage",
    contexts: ["empty"],
    needs: (s) => node("image")(s) && hasAction("image")(),
    run: insertAction("image"),
  },
  {
    key: "insertHorizontalRule",
    label: "contextMenu.insertDivider",
    contexts: ["empty"],
    needs: node("hr"),
    run: command(insertHr),
  },
  ...INSERT_SELECTED,
];

const isConversionOrInsert = (key: string) => key.startsWith("convert-") || key.startsWith("insert");

interface Place {
  t: (key: string) => string;
  state: EditorState;
  context: MenuContext;
  inCode: boolean;
  emptyBlock: boolean;
}

function visible(def: Def, place: Place): boolean {
  if (def.key === "divider") return true;
  if (!def.contexts.includes(place.context)) return false;
  if (def.needs && !def.needs(place.state.schema)) return false;
  if (place.inCode && isConversionOrInsert(def.key)) return false;
  if (place.context === "empty" && (def.key === "convert-table" || def.key.startsWith("insert")) && !place.emptyBlock)
    return false;
  return true;
}

/** Dividers only between entries: none at the ends, never two in a row. */
function tidy(nodes: MenuNode[]): MenuNode[] {
  const out: MenuNode[] = [];
  for (const n of nodes) {
    if (n.kind === "divider" && (out.length === 0 || out[out.length - 1].kind === "divider")) continue;
    out.push(n);
  }
  while (out.length && out[out.length - 1].kind === "divider") out.pop();
  return out;
}

function build(defs: readonly Def[], place: Place, withDividers: boolean): MenuNode[] {
  const out: MenuNode[] = [];
  for (const def of defs) {
    if (!visible(def, place)) continue;
    if (def.key === "divider") {
      out.push({ kind: "divider" });
      continue;
    }
    let entry: MenuNode[];
    if (def.row) {
      const items = def
        .children!.filter((c) => visible(c, place))
        .map((c) => ({ key: c.key, label: place.t(c.label), run: c.run! }));
      entry = items.length ? [{ kind: "row", key: def.key, items }] : [];
    } else if (def.flat) {
      entry = build(def.children!, place, false);
    } else if (def.children) {
      const children = build(def.children, place, false);
      entry = children.some((c) => c.kind !== "divider")
        ? [{ kind: "item", key: def.key, label: place.t(def.label), children: tidy(children) }]
        : [];
    } else entry = [{ kind: "item", key: def.key, label: def.literal ? def.label : place.t(def.label), run: def.run }];
    if (!entry.length) continue;
    if (withDividers && out.length) out.push({ kind: "divider" });
    out.push(...entry);
  }
  return tidy(out);
}

function listItemEntries(state: EditorState, t: (key: string) => string): MenuNode[] {
  const item = state.schema.nodes.list_item;
  if (!item || !findAncestor(state.selection.$from, (n) => n.type === item)) return [];
  return [
    { kind: "divider" },
    {
      kind: "item",
      key: "indent-list",
      label: t("contextMenu.indent"),
      run: command(sinkListItem(item)),
      disabled: !sinkListItem(item)(state),
    },
    {
      kind: "item",
      key: "dedent-list",
      label: t("contextMenu.dedent"),
      run: command(liftListItem(item)),
      disabled: !liftListItem(item)(state),
    },
  ];
}

function keysOf(nodes: readonly MenuNode[], into = new Set<string>()): Set<string> {
  for (const n of nodes) {
    if (n.kind === "item") {
      into.add(n.key);
      if (n.children) keysOf(n.children, into);
    } else if (n.kind === "row") n.items.forEach((i) => into.add(i.key));
  }
  return into;
}

/** The menu for the state and context, with the plugins' items appended (duplicate keys dropped). */
export function buildContextMenu(
  state: EditorState,
  context: MenuContext,
  pluginItems: readonly PluginMenuItem[] = [],
  t: (key: string) => string = (key) => key,
): MenuNode[] {
  const { $from } = state.selection;
  const place: Place = {
    t,
    state,
    context,
    inCode: cursorInCode(state),
    emptyBlock: $from.parent.isTextblock && $from.parent.content.size === 0,
  };
  const nodes = build(DEFINITIONS, place, true);
  if (!place.inCode) nodes.push(...listItemEntries(state, t));
  if (!place.inCode && context === "empty") {
    const inserts = build(INSERT_MENU, place, false);
    if (inserts.length)
      nodes.push(
        { kind: "divider" },
        { kind: "item", key: "insert-menu", label: t("contextMenu.insert"), children: inserts },
      );
  }
  const taken = keysOf(nodes);
  for (const item of pluginItems) {
    if (taken.has(item.key) || (item.contexts && !item.contexts.includes(context)) || (item.test && !item.test(state)))
      continue;
    taken.add(item.key);
    const children = item.children?.map((c): MenuNode => ({ kind: "item", key: c.key, label: c.label, run: c.run }));
    nodes.push({
      kind: "item",
      key: item.key,
      label: item.label,
      ...(children?.length ? { children } : { run: item.run }),
    });
  }
  return tidy(nodes);
}
