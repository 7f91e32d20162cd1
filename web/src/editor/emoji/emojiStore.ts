// The emoji picker's state, its search and the recent list. Opened by a ":"
// typed outside code (or from a menu), it follows what is typed after the
// colon in the document, so typing goes on where it was; the toolbar's
// picker has a search field of its own and inserts at the selection.
import { TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createObservable } from "../../base/observable";
import { pageStorage } from "../../preferences/pageStorage";
import type { EditorState } from "prosemirror-state";
import { EMOJI, EMOJI_CATEGORIES, type EmojiEntry } from "./emojiTable";
import { scopedLog } from "../../base/logger";
const log = scopedLog("emoji");

export const RECENTS_KEY = "markdown-emoji-recents";
export const RECENTS_MAX = 12;

export interface EmojiPickerState {
  /** Where the ":" was typed; the text from there to the cursor is replaced by the emoji. */
  triggerPos: number;
  /** What was typed after the colon. */
  query: string;
  /** The highlighted emoji among those shown. */
  active: number;
}

export const emojiPicker = createObservable<EmojiPickerState | null>(null);

/** A ":" typed outside code: opens the picker there, unless it is already open. */
export function openEmojiAt(triggerPos: number): void {
  if (emojiPicker.get()) return;
  emojiPicker.set({ triggerPos, query: "", active: 0 });
}

export function closeEmojiPicker(): void {
  emojiPicker.set(null);
}

/** Types ":" at the cursor and opens the emoji completion there. */
export function startEmojiCompletion(view: EditorView): boolean {
  const at = view.state.selection.from;
  view.dispatch(view.state.tr.insertText(":").scrollIntoView());
  openEmojiAt(at);
  view.focus();
  return true;
}

export interface EmojiGroup {
  key: string;
  /** Message key of the title (and its count for search results). */
  title: string;
  count?: number;
  items: EmojiEntry[];
  clearable?: boolean;
}

const byShortcode = new Map(EMOJI.map((e) => [e.shortcode, e] as const));

/** What the picker shows: the search results, or the recent emoji and the eight categories. */
export function shownEmoji(query: string, recents: readonly string[]): EmojiGroup[] {
  if (query.trim()) {
    const found = searchEmoji(query);
    return found.length
      ? [{ key: "search", title: "editor:emoji.searchResults", count: found.length, items: found }]
      : [];
  }
  const groups: EmojiGroup[] = [];
  const recent = recents.map((s) => byShortcode.get(s)).filter((e): e is EmojiEntry => !!e);
  if (recent.length) groups.push({ key: "recent", title: "editor:emoji.recent", items: recent, clearable: true });
  for (const c of EMOJI_CATEGORIES)
    groups.push({ key: c, title: `editor:emoji.category.${c}`, items: EMOJI.filter((e) => e.category === c) });
  return groups;
}

/** The typed text after the colon, while it can still be a shortcode; null closes the picker. */
export function followEmojiTrigger(state: EditorState, open: EmojiPickerState): EmojiPickerState | null {
  const { from, empty, $from } = state.selection;
  if (!empty || from <= open.triggerPos || state.doc.resolve(open.triggerPos).parent !== $from.parent) return null;
  const typed = state.doc.textBetween(open.triggerPos, from, "", "");
  const m = /^:([\w+-]{0,30})$/.exec(typed);
  if (!m) return null;
  return m[1] === open.query ? open : { ...open, query: m[1], active: 0 };
}

/** Shortcodes by query (without colons, lower-cased): those starting with it or holding "_" + it. */
export function searchEmoji(query: string): EmojiEntry[] {
  const q = query.replace(/:/g, "").trim().toLowerCase();
  if (!q) return [];
  return EMOJI.filter((e) => e.name.startsWith(q) || e.name.includes(`_${q}`));
}

function parseRecents(text: string | null): string[] {
  try {
    const value: unknown = text ? JSON.parse(text) : [];
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string").slice(0, RECENTS_MAX) : [];
  } catch {
    return [];
  }
}

export const emojiRecents = createObservable<string[]>([]);

/** Reads the stored list again (another window may have changed it). */
export function refreshRecents(): void {
  emojiRecents.set(parseRecents(pageStorage.getItemSync(RECENTS_KEY)));
}

/** Moves the shortcode to the front of the recent list (at most 12). */
export function withRecent(list: readonly string[], shortcode: string): string[] {
  return [shortcode, ...list.filter((s) => s !== shortcode)].slice(0, RECENTS_MAX);
}

function storeRecents(list: string[]): void {
  emojiRecents.set(list);
  void pageStorage
    .setItem(RECENTS_KEY, JSON.stringify(list))
    .catch((error) => log.warn("最近使用的表情未能保存:", error));
}

export function recordRecent(shortcode: string): void {
  storeRecents(withRecent(emojiRecents.get(), shortcode));
}

export function clearRecents(): void {
  storeRecents([]);
}

/**
 * Inserts the emoji: with a trigger, the text from the ":" to the cursor is
 * replaced; then the selection becomes an emoji node (the plain character
 * when the schema has none).
 */
export function insertEmoji(view: EditorView, entry: EmojiEntry, triggerPos: number | null): void {
  recordRecent(entry.shortcode);
  const { state } = view;
  const tr = state.tr;
  if (
    triggerPos !== null &&
    triggerPos <= state.selection.from &&
    state.doc.resolve(triggerPos).parent === state.selection.$from.parent
  ) {
    tr.delete(triggerPos, state.selection.from);
    tr.setSelection(TextSelection.create(tr.doc, triggerPos));
  }
  const type = state.schema.nodes.emoji;
  if (type) tr.replaceSelectionWith(type.create({ shortcode: entry.name }), false);
  else tr.insertText(entry.char);
  view.dispatch(tr.scrollIntoView());
  view.focus();
}
