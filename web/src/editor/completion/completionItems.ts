// The format completion's items: what each trigger character offers, with
// the conditions under which an item may be offered.
import type { Schema } from "prosemirror-model";
import type { EditorState } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { toggleLinkOrOpenTooltip } from "../commands";
import { insertEmptyMathBlock, insertInlineMath } from "../math/plugin";
import type { ShortcutName } from "../shortcuts/shortcutTable";
import {
  boldItalic,
  hrAtBlockStart,
  insertTable3,
  toBlockquote,
  toBulletList,
  toCodeBlock,
  toHeading,
  toMark,
  toParagraph,
  toTaskList,
  type ViewAction,
} from "./blockActions";

export interface CompletionItem {
  trigger: string;
  match: string;
  preview: string;
  /** Message key. */
  label: string;
  /** An entry of the shortcut table shown beside the item, or literal keys. */
  shortcut?: ShortcutName | readonly string[];
  blockLevel?: boolean;
  onlyInEmptyBlock?: boolean;
  requiredNodes?: readonly string[];
  requiredMarks?: readonly string[];
  action: ViewAction;
}

/** The special trigger: it opens the emoji picker instead of the format menu. */
export const EMOJI_TRIGGER = ":";

const headings: CompletionItem[] = [1, 2, 3, 4, 5, 6].map((n) => ({
  trigger: "#",
  match: "#".repeat(n),
  preview: `H${n}`,
  label: `editor:autocomplete.h${n}`,
  shortcut: ["Mod", "Alt", String(n)],
  blockLevel: true,
  requiredNodes: ["heading"],
  action: toHeading(n),
}));

const BUILT_IN: CompletionItem[] = [
  {
    trigger: "*",
    match: "*",
    preview: "I",
    label: "editor:autocomplete.italic",
    shortcut: "italic",
    requiredMarks: ["em"],
    action: toMark("em"),
  },
  {
    trigger: "*",
    match: "**",
    preview: "B",
    label: "editor:autocomplete.bold",
    shortcut: "bold",
    requiredMarks: ["strong"],
    action: toMark("strong"),
  },
  {
    trigger: "*",
    match: "***",
    preview: "BI",
    label: "editor:autocomplete.boldItalic",
    requiredMarks: ["strong", "em"],
    action: boldItalic,
  },
  {
    trigger: "*",
    match: "* ",
    preview: "•",
    label: "editor:autocomplete.bulletList",
    shortcut: "bulletList",
    blockLevel: true,
    requiredNodes: ["bullet_list"],
    action: toBulletList,
  },
  {
    trigger: "*",
    match: "* [ ]",
    preview: "☐",
    label: "editor:autocomplete.taskList",
    blockLevel: true,
    requiredNodes: ["bullet_list", "list_item"],
    action: toTaskList,
  },
  {
    trigger: "-",
    match: "-",
    preview: "•",
    label: "editor:autocomplete.bulletList",
    shortcut: "bulletList",
    blockLevel: true,
    requiredNodes: ["bullet_list"],
    action: toBulletList,
  },
  {
    trigger: "-",
    match: "- [ ]",
    preview: "☐",
    label: "editor:autocomplete.taskList",
    blockLevel: true,
    requiredNodes: ["bullet_list", "list_item"],
    action: toTaskList,
  },
  {
    trigger: "-",
    match: "---",
    preview: "—",
    label: "editor:autocomplete.divider",
    shortcut: "dividerLine",
    blockLevel: true,
    requiredNodes: ["hr"],
    action: hrAtBlockStart,
  },
  ...headings,
  {
    trigger: "#",
    match: "# ",
    preview: "¶",
    label: "editor:autocomplete.paragraphClear",
    shortcut: ["Mod", "Alt", "0"],
    blockLevel: true,
    action: toParagraph,
  },
  {
    trigger: ">",
    match: ">",
    preview: "\u201C",
    label: "editor:autocomplete.blockquote",
    shortcut: "blockquote",
    blockLevel: true,
    requiredNodes: ["blockquote"],
    action: toBlockquote,
  },
  {
    trigger: "`",
    match: "`",
    preview: "`",
    label: "editor:autocomplete.inlineCode",
    shortcut: "inlineCode",
    requiredMarks: ["code"],
    action: toMark("code"),
  },
  {
    trigger: "`",
    match: "```",
    preview: "```",
    label: "editor:autocomplete.codeBlock",
    shortcut: "codeBlock",
    blockLevel: true,
    requiredNodes: ["code_block"],
    action: toCodeBlock,
  },
  {
    trigger: "[",
    match: "[ ]",
    preview: "☐",
    label: "editor:autocomplete.taskList",
    blockLevel: true,
    requiredNodes: ["bullet_list", "list_item"],
    action: toTaskList,
  },
  {
    trigger: "[",
    match: "[](url)",
    preview: "🔗",
    label: "editor:autocomplete.link",
    shortcut: "link",
    requiredMarks: ["link"],
    action: (v: EditorView) => toggleLinkOrOpenTooltip(v.state, v.dispatch, v),
  },
  {
    trigger: "~",
    match: "~~",
    preview: "S",
    label: "editor:autocomplete.strikethrough",
    shortcut: "strikethrough",
    requiredMarks: ["strike_through"],
    action: toMark("strike_through"),
  },
  {
    trigger: "|",
    match: "|",
    preview: "⊞",
    label: "editor:autocomplete.table",
    shortcut: "table",
    blockLevel: true,
    onlyInEmptyBlock: true,
    requiredNodes: ["table", "table_row"],
    action: insertTable3,
  },
];

/** The plugins' items (each needs its mark or node); one repeating a built-in trigger and match replaces it. */
const PLUGIN_ITEMS: CompletionItem[] = [
  {
    trigger: "<",
    match: "<sup>",
    preview: "x²",
    label: "editor:autocomplete.sup",
    shortcut: "sup",
    requiredMarks: ["sup"],
    action: toMark("sup"),
  },
  {
    trigger: "<",
    match: "<sub>",
    preview: "x₂",
    label: "editor:autocomplete.sub",
    shortcut: "sub",
    requiredMarks: ["sub"],
    action: toMark("sub"),
  },
  {
    trigger: "<",
    match: "<u>",
    preview: "U",
    label: "editor:autocomplete.underline",
    shortcut: "underline",
    requiredMarks: ["underline"],
    action: toMark("underline"),
  },
  {
    trigger: "=",
    match: "==",
    preview: "⬡",
    label: "editor:autocomplete.highlight",
    shortcut: "highlight",
    requiredMarks: ["highlight"],
    action: toMark("highlight"),
  },
  {
    trigger: "$",
    match: "$",
    preview: "𝑒",
    label: "editor:autocomplete.inlineMath",
    shortcut: "mathInline",
    requiredNodes: ["inlineMath"],
    action: (v: EditorView) => insertInlineMath(v.state, v.dispatch, v),
  },
  {
    trigger: "$",
    match: "$$",
    preview: "∑",
    label: "editor:autocomplete.displayMath",
    shortcut: "mathDisplay",
    requiredNodes: ["math"],
    action: (v: EditorView) => insertEmptyMathBlock(v.state, v.dispatch, v),
  },
];

function merged(): CompletionItem[] {
  const out = [...BUILT_IN];
  for (const item of PLUGIN_ITEMS) {
    const at = out.findIndex((o) => o.trigger === item.trigger && o.match === item.match);
    if (at >= 0) out[at] = item;
    else out.push(item);
  }
  return out;
}

const ALL = merged();

/** Items whose nodes and marks the schema has. */
export function completionItems(schema: Schema): CompletionItem[] {
  return ALL.filter(
    (i) =>
      (i.requiredNodes ?? []).every((n) => schema.nodes[n]) && (i.requiredMarks ?? []).every((m) => schema.marks[m]),
  );
}

/** The trigger characters of the schema's items, in item order. */
export function completionTriggers(schema: Schema): string[] {
  return [...new Set(completionItems(schema).map((i) => i.trigger))];
}

export interface CompletionPlace {
  inTable: boolean;
  /** The trigger stands at the start of its text block. */
  atBlockStart: boolean;
  /** The block holds nothing but the typed trigger text. */
  emptyBlock: boolean;
}

export function itemAllowed(item: CompletionItem, place: CompletionPlace): boolean {
  if (item.blockLevel && (place.inTable || !place.atBlockStart)) return false;
  if (item.onlyInEmptyBlock && !place.emptyBlock) return false;
  return true;
}

/** Where a trigger typed at `triggerPos` stands, given the block text typed from it. */
export function completionPlace(state: EditorState, triggerPos: number, inTable: boolean): CompletionPlace {
  const $t = state.doc.resolve(triggerPos);
  const block = $t.parent;
  const typedTo = state.selection.from;
  const before = $t.parentOffset;
  const rest = block.content.size - (typedTo - $t.start());
  return { inTable, atBlockStart: before === 0, emptyBlock: before === 0 && rest === 0 };
}
