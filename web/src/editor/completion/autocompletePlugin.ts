// The format completion: a trigger character typed outside code opens a menu
// of the Markdown it may start; typing on filters it; Enter runs the chosen
// item after deleting what was typed. ":" opens the emoji picker instead.
import { Plugin, PluginKey, type EditorState } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createObservable } from "../../base/observable";
import { cursorInCode, inTable } from "../commands";
import { openEmojiAt } from "../emoji/emojiStore";
import { deleteTyped } from "./blockActions";
import { EMOJI_TRIGGER, completionItems, completionPlace, itemAllowed, type CompletionItem } from "./completionItems";

const MAX_TYPED = 25;

export interface CompletionMenuState {
  trigger: string;
  triggerPos: number;
  items: CompletionItem[];
  selected: number;
  /** The user chose the selected item (arrows, hover); it stays selected while listed. */
  explicit: boolean;
}

export const formatCompletion = createObservable<CompletionMenuState | null>(null);

export function closeFormatCompletion(): void {
  formatCompletion.set(null);
}

function typedText(state: EditorState, triggerPos: number): string | null {
  const { from, empty, $from } = state.selection;
  if (!empty || from <= triggerPos || from - triggerPos > MAX_TYPED) return null;
  if (state.doc.resolve(triggerPos).parent !== $from.parent) return null;
  return state.doc.textBetween(triggerPos, from, "", "");
}

function allowedItems(state: EditorState, trigger: string, triggerPos: number): CompletionItem[] {
  const place = completionPlace(state, triggerPos, inTable(state));
  return completionItems(state.schema).filter((i) => i.trigger === trigger && itemAllowed(i, place));
}

/** The open menu after an update, or null when it closes. */
export function followCompletion(state: EditorState, open: CompletionMenuState): CompletionMenuState | null {
  const typed = typedText(state, open.triggerPos);
  if (typed === null || !typed.startsWith(open.trigger)) return null;
  const items = allowedItems(state, open.trigger, open.triggerPos).filter((i) => i.match.startsWith(typed));
  if (typed.length > 1 && items.length === 0) return null;
  const chosen = open.explicit ? items.indexOf(open.items[open.selected]) : -1;
  if (chosen >= 0) return { ...open, items, selected: chosen };
  return { ...open, items, selected: items.findIndex((i) => i.match === typed), explicit: false };
}

/** Runs an item: the menu closes, the typed text goes, then the item acts. */
export function runCompletionItem(view: EditorView, item: CompletionItem, triggerPos: number): void {
  closeFormatCompletion();
  deleteTyped(view, triggerPos);
  item.action(view);
  view.focus();
}

export function autocompletePlugin(): Plugin {
  let pending: { char: string; pos: number } | null = null;
  return new Plugin({
    key: new PluginKey("autocomplete"),
    view: () => ({
      update(view) {
        const typed = pending;
        pending = null;
        if (
          typed &&
          view.state.doc.textBetween(typed.pos, Math.min(typed.pos + 1, view.state.doc.content.size), "", "") ===
            typed.char
        ) {
          if (typed.char === EMOJI_TRIGGER) openEmojiAt(typed.pos);
          else if (!formatCompletion.get()) {
            const items = allowedItems(view.state, typed.char, typed.pos);
            if (items.length)
              formatCompletion.set({
                trigger: typed.char,
                triggerPos: typed.pos,
                items,
                selected: -1,
                explicit: false,
              });
          }
        }
        const open = formatCompletion.get();
        if (open) formatCompletion.set(followCompletion(view.state, open));
      },
      destroy: closeFormatCompletion,
    }),
    props: {
      handleTextInput(view, from, _to, text) {
        if (text.length !== 1 || formatCompletion.get() || cursorInCode(view.state)) return false;
        const triggers = new Set(completionItems(view.state.schema).map((i) => i.trigger));
        if (text === EMOJI_TRIGGER || triggers.has(text)) pending = { char: text, pos: from };
        return false;
      },
      handleKeyDown(view, event) {
        const open = formatCompletion.get();
        if (!open) return false;
        const n = open.items.length;
        switch (event.key) {
          case "Escape":
            closeFormatCompletion();
            return true;
          case "ArrowDown":
          case "ArrowUp": {
            if (!n) return false;
            const down = event.key === "ArrowDown";
            const selected = open.selected < 0 ? (down ? 0 : n - 1) : (open.selected + (down ? 1 : -1) + n) % n;
            formatCompletion.set({ ...open, selected, explicit: true });
            return true;
          }
          case "Enter": {
            const item = open.items[open.selected];
            if (!item) {
              closeFormatCompletion();
              return false;
            }
            runCompletionItem(view, item, open.triggerPos);
            return true;
          }
        }
        return false;
      },
    },
  });
}
