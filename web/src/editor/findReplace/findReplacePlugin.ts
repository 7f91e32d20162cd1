// Find and replace in the shown document. The search state lives in a
// ProseMirror plugin so it follows every edit; a small page store mirrors it
// for the panel. Above 20,000 characters of text an edit only filters the
// matches at once and the full search runs 120 ms later. Above 200 matches
// only those around the visible part of the document (and the current one)
// are drawn, so a short query in a large file does not freeze the window.
import { closeHistory } from "prosemirror-history";
import { keymap } from "prosemirror-keymap";
import { Plugin, PluginKey, TextSelection, type EditorState, type Transaction } from "prosemirror-state";
import { Decoration, DecorationSet, type EditorView } from "prosemirror-view";
import type { EditorPlugin } from "../../markdown";
import { changedRanges } from "../docChanges";
import { EditorManager } from "../editorManager";
import { closeSelectionToolbar } from "../toolbar/selectionToolbarPlugin";
import { findMatches, type Match } from "./matching";
import { findReplaceStore } from "./findReplaceStore";
import { revealBlock } from "../viewport";

export const findReplaceKey = new PluginKey<FindReplaceState>("find-replace");

/** Above this much text an edit filters the matches and searches again later. */
export const DEFERRED_SEARCH_CHARS = 20000;
const RESCAN_DELAY_MS = 120;
/** Up to this many matches all are drawn; beyond it, those in the drawn range. */
export const DRAW_ALL_MAX = 200;

export interface FindReplaceState {
  open: boolean;
  query: string;
  caseSensitive: boolean;
  wholeWord: boolean;
  replaceMode: boolean;
  matches: Match[];
  currentIndex: number;
  textLength: number;
  /** A full search is due (large documents after an edit). */
  rescanDue: boolean;
  /** The part of the document whose matches are drawn when there are many (the visible part and around it). */
  drawn: { from: number; to: number } | null;
  decorations: DecorationSet;
}

export type FindAction =
  | { type: "open"; query?: string }
  | { type: "close" }
  | { type: "set-query"; query: string }
  | { type: "set-case"; value: boolean }
  | { type: "set-whole-word"; value: boolean }
  | { type: "recompute" }
  | { type: "set-replace-mode"; value: boolean }
  | { type: "set-index"; index: number }
  | { type: "draw-range"; from: number; to: number };

const closed = (): FindReplaceState => ({
  open: false,
  query: "",
  caseSensitive: false,
  wholeWord: false,
  replaceMode: false,
  matches: [],
  currentIndex: -1,
  textLength: 0,
  rescanDue: false,
  drawn: null,
  decorations: DecorationSet.empty,
});

/** The index of the first match ending after `pos`. */
function firstAfter(matches: readonly Match[], pos: number): number {
  let lo = 0;
  let hi = matches.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (matches[mid].to <= pos) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** The indices of the matches to draw: all, or those in the drawn range (else around the current one) and the current. */
export function drawnIndices(
  matches: readonly Match[],
  current: number,
  drawn: { from: number; to: number } | null,
): number[] {
  if (matches.length <= DRAW_ALL_MAX) return matches.map((_, i) => i);
  let start: number;
  let end: number;
  if (drawn) {
    // The range is the screen and one more above and below: its matches are all drawn.
    start = firstAfter(matches, drawn.from);
    end = firstAfter(matches, drawn.to);
  } else {
    start = Math.max(0, Math.max(current, 0) - DRAW_ALL_MAX / 2);
    end = Math.min(matches.length, start + DRAW_ALL_MAX);
  }
  const out: number[] = [];
  for (let i = start; i < end; i++) out.push(i);
  if (current >= 0 && (current < start || current >= end)) out.push(current);
  return out.sort((a, b) => a - b);
}

const decorate = (
  doc: EditorState["doc"],
  matches: readonly Match[],
  current: number,
  drawn: FindReplaceState["drawn"],
) =>
  matches.length
    ? DecorationSet.create(
        doc,
        drawnIndices(matches, current, drawn).map((i) =>
          Decoration.inline(matches[i].from, matches[i].to, {
            class: i === current ? "find-match find-match-current" : "find-match",
            "data-editor-decoration": "true",
          }),
        ),
      )
    : DecorationSet.empty;

/** The first match starting at or after the selection's start, else the last. */
function indexNear(matches: readonly Match[], state: EditorState): number {
  if (!matches.length) return -1;
  const at = state.selection.from;
  const found = matches.findIndex((m) => m.from >= at);
  return found >= 0 ? found : matches.length - 1;
}

function searched(value: FindReplaceState, state: EditorState, pick: "first" | "near"): FindReplaceState {
  if (!value.open) return value;
  const { matches, textLength } = findMatches(state.doc, value.query, value);
  const currentIndex = matches.length ? (pick === "first" ? 0 : indexNear(matches, state)) : -1;
  return {
    ...value,
    matches,
    textLength,
    currentIndex,
    rescanDue: false,
    decorations: decorate(state.doc, matches, currentIndex, value.drawn),
  };
}

function withIndex(value: FindReplaceState, state: EditorState, index: number): FindReplaceState {
  const currentIndex = value.matches.length ? Math.max(0, Math.min(index, value.matches.length - 1)) : -1;
  if (currentIndex === value.currentIndex) return value;
  return { ...value, currentIndex, decorations: decorate(state.doc, value.matches, currentIndex, value.drawn) };
}

/** After an edit in a large document: the matches still there (none the edit touched), the full search later. */
function filtered(value: FindReplaceState, tr: Transaction, state: EditorState): FindReplaceState {
  const changed = changedRanges([tr]);
  const current = value.matches[value.currentIndex];
  const matches: Match[] = [];
  let keep = -1;
  for (const m of value.matches) {
    const from = tr.mapping.map(m.from, 1);
    const to = tr.mapping.map(m.to, -1);
    if (to - from !== m.to - m.from || changed.some((r) => r.from < to && r.to > from)) continue;
    if (m === current) keep = matches.length;
    matches.push({ from, to });
  }
  const currentIndex = keep >= 0 ? keep : indexNear(matches, state);
  const drawn = value.drawn && { from: tr.mapping.map(value.drawn.from, -1), to: tr.mapping.map(value.drawn.to, 1) };
  return {
    ...value,
    matches,
    currentIndex,
    rescanDue: true,
    drawn,
    decorations: decorate(state.doc, matches, currentIndex, drawn),
  };
}

function apply(tr: Transaction, value: FindReplaceState, state: EditorState): FindReplaceState {
  const action = tr.getMeta(findReplaceKey) as FindAction | undefined;
  if (action) {
    switch (action.type) {
      case "open":
        return searched({ ...value, open: true, query: action.query ?? value.query }, state, "first");
      case "close":
        return closed();
      case "set-query":
        return searched({ ...value, query: action.query }, state, "first");
      case "set-case":
        return searched({ ...value, caseSensitive: action.value }, state, "first");
      case "set-whole-word":
        return searched({ ...value, wholeWord: action.value }, state, "first");
      case "recompute":
        return searched(value, state, "near");
      case "set-replace-mode":
        return { ...value, replaceMode: action.value };
      case "set-index":
        return withIndex(value, state, action.index);
      case "draw-range": {
        const drawn = { from: action.from, to: action.to };
        return { ...value, drawn, decorations: decorate(state.doc, value.matches, value.currentIndex, drawn) };
      }
    }
  }
  if (!tr.docChanged || !value.open) return value;
  if (!value.query) return value;
  if (value.textLength > DEFERRED_SEARCH_CHARS) return filtered(value, tr, state);
  const drawn = value.drawn && { from: tr.mapping.map(value.drawn.from, -1), to: tr.mapping.map(value.drawn.to, 1) };
  return searched({ ...value, drawn }, state, "near");
}

export function findReplacePlugin(): Plugin<FindReplaceState> {
  return new Plugin<FindReplaceState>({
    key: findReplaceKey,
    state: {
      init: closed,
      apply: (tr, value, _old, state) => apply(tr, value, state),
    },
    props: {
      decorations: (state) => findReplaceKey.getState(state)?.decorations,
    },
    view(view) {
      let timer: ReturnType<typeof setTimeout> | null = null;
      let frame = 0;
      // With many matches, the drawn range follows what is on screen.
      const follow = () => {
        if (frame) return;
        frame = requestAnimationFrame(() => {
          frame = 0;
          const s = findReplaceKey.getState(view.state);
          if (!s?.open || s.matches.length <= DRAW_ALL_MAX) return;
          const seen = visibleRange(view);
          if (!seen || (s.drawn && s.drawn.from <= seen.from && s.drawn.to >= seen.to)) return;
          const span = seen.to - seen.from;
          view.dispatch(
            view.state.tr.setMeta(findReplaceKey, {
              type: "draw-range",
              from: Math.max(0, seen.from - span),
              to: seen.to + span,
            }),
          );
        });
      };
      window.addEventListener("scroll", follow, true);
      window.addEventListener("resize", follow);
      const mirror = (v: EditorView) => {
        const s = findReplaceKey.getState(v.state)!;
        findReplaceStore.mirror(s);
        if (s.open && s.matches.length > DRAW_ALL_MAX) follow();
        if (s.rescanDue && timer === null) {
          timer = setTimeout(() => {
            timer = null;
            if (findReplaceKey.getState(v.state)?.rescanDue)
              v.dispatch(v.state.tr.setMeta(findReplaceKey, { type: "recompute" }));
          }, RESCAN_DELAY_MS);
        }
      };
      mirror(view);
      return {
        update: mirror,
        destroy() {
          if (timer !== null) clearTimeout(timer);
          cancelAnimationFrame(frame);
          window.removeEventListener("scroll", follow, true);
          window.removeEventListener("resize", follow);
          findReplaceStore.mirror(closed());
        },
      };
    },
  });
}

/** The document range shown in the window, or null when the view cannot tell. */
function visibleRange(view: EditorView): { from: number; to: number } | null {
  try {
    const box = view.dom.getBoundingClientRect();
    const top = Math.max(box.top, 0) + 2;
    const bottom = Math.min(box.bottom, window.innerHeight) - 2;
    if (bottom <= top) return null;
    const left = box.left + Math.min(box.width / 2, 80);
    const from = view.posAtCoords({ left, top })?.pos ?? 0;
    const to = view.posAtCoords({ left, top: bottom })?.pos ?? view.state.doc.content.size;
    return { from: Math.min(from, to), to: Math.max(from, to) };
  } catch {
    return null;
  }
}

// ---------------------------------------------------------------- actions

const shownView = () => EditorManager.getState().view;

function send(view: EditorView | null | undefined, action: FindAction): boolean {
  if (!view) return false;
  view.dispatch(view.state.tr.setMeta(findReplaceKey, action));
  return true;
}

export function getFindReplaceState(view: EditorView | null = shownView()): FindReplaceState | null {
  return view ? (findReplaceKey.getState(view.state) ?? null) : null;
}

/** Opens the bar; without a query a selection whose text is not blank becomes the query. */
export function openFindReplace(query?: string, view: EditorView | null = shownView()): boolean {
  if (!view) return false;
  let q = query;
  if (q === undefined) {
    const { from, to, empty } = view.state.selection;
    const text = empty ? "" : view.state.doc.textBetween(from, to, " ", " ");
    if (text.trim()) q = text;
  }
  const done = send(view, { type: "open", query: q });
  findReplaceStore.requestFocus();
  return done;
}

export const closeFindReplace = (view: EditorView | null = shownView()) => send(view, { type: "close" });
export const setFindQuery = (query: string, view: EditorView | null = shownView()) =>
  send(view, { type: "set-query", query });
export const setFindCaseSensitive = (value: boolean, view: EditorView | null = shownView()) =>
  send(view, { type: "set-case", value });
export const setFindWholeWord = (value: boolean, view: EditorView | null = shownView()) =>
  send(view, { type: "set-whole-word", value });
export const setFindReplaceMode = (value: boolean, view: EditorView | null = shownView()) =>
  send(view, { type: "set-replace-mode", value });

/** Scrolls the current match's highlight (always drawn) to the vertical centre. */
function revealCurrent(view: EditorView): void {
  const state = findReplaceKey.getState(view.state);
  const match = state?.matches[state.currentIndex];
  if (match) revealBlock(view, match.from);
  const el = view.dom.querySelector(".find-match-current");
  if (el instanceof HTMLElement) el.scrollIntoView({ block: "center" });
}

function step(view: EditorView | null, by: 1 | -1): boolean {
  const state = view ? findReplaceKey.getState(view.state) : null;
  if (!view || !state?.open || !state.matches.length) return false;
  const n = state.matches.length;
  const index = state.currentIndex < 0 ? (by > 0 ? 0 : n - 1) : (state.currentIndex + by + n) % n;
  const m = state.matches[index];
  closeSelectionToolbar();
  view.dispatch(
    view.state.tr
      .setMeta(findReplaceKey, { type: "set-index", index })
      .setSelection(TextSelection.create(view.state.doc, m.from, m.to)),
  );
  revealCurrent(view);
  return true;
}

export const findNext = (view: EditorView | null = shownView()) => step(view, 1);
export const findPrevious = (view: EditorView | null = shownView()) => step(view, -1);

/** Replaces the current match; the search that follows makes the next match current. */
export function replaceCurrentMatch(text: string, view: EditorView | null = shownView()): boolean {
  const state = view ? findReplaceKey.getState(view.state) : null;
  if (!view || !state?.open) return false;
  const m = state.matches[state.currentIndex];
  if (!m) return false;
  const tr = text ? view.state.tr.insertText(text, m.from, m.to) : view.state.tr.delete(m.from, m.to);
  const after = tr.mapping.map(m.to);
  tr.setSelection(TextSelection.create(tr.doc, after));
  view.dispatch(tr);
  revealCurrent(view);
  return true;
}

/** Replaces every match in one transaction (one undo step), each range shifted by the changes before it. */
export function replaceAllMatches(text: string, view: EditorView | null = shownView()): number {
  const state = view ? findReplaceKey.getState(view.state) : null;
  if (!view || !state?.open || !state.matches.length) return 0;
  const tr = view.state.tr;
  for (const m of state.matches) {
    const from = tr.mapping.map(m.from, 1);
    const to = tr.mapping.map(m.to, -1);
    if (text) tr.insertText(text, from, to);
    else tr.delete(from, to);
  }
  view.dispatch(closeHistory(tr));
  return state.matches.length;
}

// ---------------------------------------------------------------- keys

function findKeymap(): Plugin {
  const isOpen = (state: EditorState) => findReplaceKey.getState(state)?.open === true;
  return keymap({
    "Mod-f": (state, _dispatch, view) => {
      if (isOpen(state)) {
        findReplaceStore.requestFocus();
        return true;
      }
      return openFindReplace(undefined, view ?? null);
    },
    F3: (state, _dispatch, view) => isOpen(state) && findNext(view ?? null),
    "Shift-F3": (state, _dispatch, view) => isOpen(state) && findPrevious(view ?? null),
    Escape: (state, _dispatch, view) => isOpen(state) && closeFindReplace(view ?? null),
  });
}

export function findReplaceEditorPlugin(): EditorPlugin {
  return { name: "find-replace", pmPlugins: [findReplacePlugin(), findKeymap()] };
}
