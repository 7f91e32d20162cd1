// The one table of keyboard shortcuts: the shortcut sheet, the toolbar's
// tooltips and the completion menus all read it.
import { isMac, shortcutLabel } from "../../ui/platform/keyLabels";

export type ShortcutGroup = "edit" | "inline" | "block" | "find" | "insert" | "writing";

export interface ShortcutEntry {
  keys: readonly string[];
  /** Used on Apple systems when given. */
  macKeys?: readonly string[];
  cheatsheet: { descKey: string; group: ShortcutGroup };
}

export const SHORTCUT_GROUPS: ReadonlyArray<{ id: ShortcutGroup; titleKey: string }> = [
  { id: "edit", titleKey: "editor:cheatsheet.shortcutGroup.edit" },
  { id: "inline", titleKey: "editor:cheatsheet.shortcutGroup.inline" },
  { id: "block", titleKey: "editor:cheatsheet.shortcutGroup.block" },
  { id: "find", titleKey: "editor:cheatsheet.shortcutGroup.find" },
  { id: "insert", titleKey: "editor:cheatsheet.shortcutGroup.insert" },
  { id: "writing", titleKey: "editor:cheatsheet.shortcutGroup.writing" },
];

const entry = (group: ShortcutGroup, keys: string[], desc: string, macKeys?: string[]): ShortcutEntry => ({
  keys,
  macKeys,
  cheatsheet: { descKey: `editor:cheatsheet.shortcut.${desc}`, group },
});

export const SHORTCUTS = {
  slash: entry("edit", ["Mod", "/"], "slash"),
  save: entry("edit", ["Mod", "S"], "save"),
  undo: entry("edit", ["Mod", "Z"], "undo"),
  redo: entry("edit", ["Mod", "Y"], "redo", ["Mod", "Shift", "Z"]),
  selectAll: entry("edit", ["Mod", "A"], "selectAll"),
  softBreak: entry("edit", ["Shift", "Enter"], "softbreak"),
  insertParagraph: entry("edit", ["Mod", "Enter"], "insertParagraph"),
  indent: entry("edit", ["Tab"], "tab"),
  outdent: entry("edit", ["Shift", "Tab"], "shiftTab"),
  bold: entry("inline", ["Mod", "B"], "bold"),
  italic: entry("inline", ["Mod", "I"], "italic"),
  inlineCode: entry("inline", ["Mod", "E"], "code"),
  strikethrough: entry("inline", ["Mod", "Shift", "S"], "strike"),
  underline: entry("inline", ["Mod", "U"], "underline"),
  highlight: entry("inline", ["Mod", "Shift", "H"], "highlight"),
  sup: entry("inline", ["Mod", "."], "sup"),
  sub: entry("inline", ["Mod", ","], "sub"),
  link: entry("inline", ["Mod", "K"], "link"),
  heading: entry("block", ["Mod", "Alt", "0-6"], "heading"),
  bulletList: entry("block", ["Mod", "Alt", "8"], "bulletList"),
  orderedList: entry("block", ["Mod", "Alt", "9"], "orderedList"),
  blockquote: entry("block", ["Mod", "Shift", "B"], "blockquote"),
  codeBlock: entry("block", ["Mod", "Alt", "C"], "codeblock"),
  dividerLine: entry("block", ["Mod", "Alt", "H"], "divider"),
  table: entry("block", ["Mod", "Alt", "T"], "table"),
  find: entry("find", ["Mod", "F"], "find"),
  findNext: entry("find", ["F3"], "findNext"),
  findPrev: entry("find", ["Shift", "F3"], "findPrev"),
  copyMarkdown: entry("find", ["Mod", "Shift", "C"], "copyMarkdown"),
  copyPlainText: entry("find", ["Mod", "Shift", "P"], "copyPlainText"),
  pastePlainText: entry("find", ["Mod", "Shift", "V"], "pastePlainText"),
  image: entry("insert", ["Ctrl", "Alt", "I"], "image"),
  mathInline: entry("insert", ["Ctrl", "Alt", "M"], "mathInline"),
  mathDisplay: entry("insert", ["Ctrl", "Shift", "Alt", "M"], "mathDisplay"),
  mermaid: entry("insert", ["Ctrl", "Shift", "Alt", "D"], "mermaid"),
  footnote: entry("insert", ["Ctrl", "Shift", "F"], "footnote"),
  focusMode: entry("writing", ["Ctrl", "Alt", "F"], "focusMode"),
  typewriterFollow: entry("writing", ["Ctrl", "Alt", "W"], "typewriterFollow"),
} satisfies Record<string, ShortcutEntry>;

export type ShortcutName = keyof typeof SHORTCUTS;

/** Toolbar commands and item keys to their shortcut entries. */
export const TOOLBAR_SHORTCUTS: Readonly<Record<string, ShortcutName>> = {
  undo: "undo",
  redo: "redo",
  insertParagraph: "insertParagraph",
  toggleBold: "bold",
  toggleItalic: "italic",
  toggleStrikeThrough: "strikethrough",
  toggleCode: "inlineCode",
  toggleBlockquote: "blockquote",
  toggleCodeBlock: "codeBlock",
  toggleBulletList: "bulletList",
  toggleOrderedList: "orderedList",
  insertHr: "dividerLine",
  toggleUnderline: "underline",
  toggleHighlight: "highlight",
  toggleSup: "sup",
  toggleSub: "sub",
  toggleLink: "link",
  "heading-selector": "heading",
  table: "table",
  image: "image",
  formula: "mathInline",
  mermaid: "mermaid",
  footnote: "footnote",
};

/** The keys of an entry on this system. */
export function shortcutKeys(name: ShortcutName, apple = isMac): readonly string[] {
  const e: ShortcutEntry = SHORTCUTS[name];
  return apple && e.macKeys ? e.macKeys : e.keys;
}

/** The entry's key combination as shown ("Ctrl+Y", "⌘⇧Z"). */
export function shortcutText(name: ShortcutName, apple = isMac): string {
  return shortcutLabel(shortcutKeys(name, apple), apple);
}
