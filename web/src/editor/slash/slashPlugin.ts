// The slash menu: "/" typed outside code at the start of a text block or
// after a blank, or Ctrl+/ outside a table, opens the commands that fit the
// place; the text typed after "/" filters them.
import { keymap } from "prosemirror-keymap";
import { Plugin, PluginKey, type EditorState } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createObservable } from "../../base/observable";
import { translate } from "../../i18n";
import type { EditorPlugin } from "../../markdown";
import { cursorInCode, inTable } from "../commands";
import { deleteTyped } from "../completion/blockActions";
import { CATEGORY_ORDER, commandsFor, filterCommands, type SlashCommand } from "./slashCommands";
import { scopedLog } from "../../base/logger";
const log = scopedLog("SlashCommand");

const MAX_FILTER = 30;
export const GRID_COLUMNS = 4;

export interface SlashMenuState {
  /** The "/" (or the cursor, for a menu opened by the key). */
  triggerPos: number;
  keyOpened: boolean;
  filter: string;
  /** What the place offers; `shown` is that, filtered. */
  offered: SlashCommand[];
  shown: SlashCommand[];
  selected: number;
}

export const slashMenu = createObservable<SlashMenuState | null>(null);

export function closeSlashMenu(): void {
  slashMenu.set(null);
}

const t = (key: string) => translate(key);

/** Whether a "/" typed at `pos` may open the menu: start of a text block, or after a blank, tab or line break. */
export function slashMayOpen(state: EditorState, pos: number): boolean {
  if (cursorInCode(state)) return false;
  const $pos = state.doc.resolve(pos);
  if (!$pos.parent.isTextblock) return false;
  if ($pos.parentOffset === 0) return true;
  const before = $pos.nodeBefore;
  if (!before) return true;
  if (before.type === state.schema.nodes.hard_break) return true;
  return before.isText && /[ \t\n]$/.test(before.text ?? "");
}

function open(state: EditorState, triggerPos: number, keyOpened: boolean): SlashMenuState | null {
  const offered = commandsFor(state, keyOpened ? null : triggerPos);
  if (!offered.length) return null;
  return { triggerPos, keyOpened, filter: "", offered, shown: offered, selected: 0 };
}

/** The menu after an update, or null when it closes. */
export function followSlash(state: EditorState, menu: SlashMenuState): SlashMenuState | null {
  const { from, empty, $from } = state.selection;
  if (menu.keyOpened) return empty && from === menu.triggerPos ? menu : null;
  if (!empty || from <= menu.triggerPos || from - menu.triggerPos > MAX_FILTER + 1) return null;
  if (state.doc.resolve(menu.triggerPos).parent !== $from.parent) return null;
  const typed = state.doc.textBetween(menu.triggerPos, from, "", "");
  if (!typed.startsWith("/")) return null;
  const filter = typed.slice(1);
  if (filter === menu.filter) return menu;
  const shown = filterCommands(menu.offered, filter, t);
  if (!filter && !shown.length) return null;
  return { ...menu, filter, shown, selected: Math.min(menu.selected, Math.max(0, shown.length - 1)) };
}

/** The sizes of the shown groups: by category without a filter, one grid with one. */
export function groupSizes(menu: Pick<SlashMenuState, "filter" | "shown">): number[] {
  if (menu.filter) return menu.shown.length ? [menu.shown.length] : [];
  const sizes: number[] = [];
  for (const c of CATEGORY_ORDER) {
    const n = menu.shown.filter((s) => s.category === c).length;
    if (n) sizes.push(n);
  }
  return sizes;
}

/** Up and down on a grid of four columns within groups, crossing to the next (or previous) group at its edge. */
export function moveInGrid(sizes: readonly number[], index: number, dir: 1 | -1): number {
  if (!sizes.length) return index;
  let g = 0;
  let start = 0;
  while (g < sizes.length - 1 && index >= start + sizes[g]) start += sizes[g++];
  const p = index - start;
  const col = p % GRID_COLUMNS;
  const row = Math.floor(p / GRID_COLUMNS);
  const rows = (n: number) => Math.ceil(n / GRID_COLUMNS);
  const startOf = (k: number) => sizes.slice(0, k).reduce((a, b) => a + b, 0);
  if (dir > 0 && row + 1 < rows(sizes[g])) return start + Math.min((row + 1) * GRID_COLUMNS + col, sizes[g] - 1);
  if (dir < 0 && row > 0) return start + (row - 1) * GRID_COLUMNS + col;
  const next = (g + dir + sizes.length) % sizes.length;
  const targetRow = dir > 0 ? 0 : rows(sizes[next]) - 1;
  return startOf(next) + Math.min(targetRow * GRID_COLUMNS + col, sizes[next] - 1);
}

/** Runs a command: the menu closes, the typed "/" and filter go, then the command acts. */
export function runSlashCommand(view: EditorView, menu: SlashMenuState, command: SlashCommand): void {
  closeSlashMenu();
  if (!menu.keyOpened) deleteTyped(view, menu.triggerPos);
  try {
    command.action(view);
  } catch (error) {
    log.error("命令执行失败:", command.id, error);
  }
  view.focus();
}

export function slashPlugin(): Plugin {
  let pending: number | null = null;
  return new Plugin({
    key: new PluginKey("slash-command"),
    view: () => ({
      update(view) {
        const at = pending;
        pending = null;
        if (
          at !== null &&
          !slashMenu.get() &&
          view.state.doc.textBetween(at, Math.min(at + 1, view.state.doc.content.size), "", "") === "/"
        ) {
          slashMenu.set(open(view.state, at, false));
        }
        const menu = slashMenu.get();
        if (menu) slashMenu.set(followSlash(view.state, menu));
      },
      destroy: closeSlashMenu,
    }),
    props: {
      handleTextInput(view, from, _to, text) {
        if (text === "/" && !slashMenu.get() && slashMayOpen(view.state, from)) pending = from;
        return false;
      },
      handleKeyDown(view, event) {
        const menu = slashMenu.get();
        if (!menu) return false;
        const n = menu.shown.length;
        switch (event.key) {
          case "Escape":
            closeSlashMenu();
            return true;
          case "ArrowLeft":
          case "ArrowRight":
            if (!n) return false;
            slashMenu.set({
              ...menu,
              selected: Math.max(0, Math.min(n - 1, menu.selected + (event.key === "ArrowRight" ? 1 : -1))),
            });
            return true;
          case "ArrowUp":
          case "ArrowDown":
            if (!n) return false;
            slashMenu.set({
              ...menu,
              selected: moveInGrid(groupSizes(menu), menu.selected, event.key === "ArrowDown" ? 1 : -1),
            });
            return true;
          case "Enter": {
            const command = menu.shown[menu.selected];
            if (!command) return false;
            runSlashCommand(view, menu, command);
            return true;
          }
        }
        return false;
      },
    },
  });
}

const openByKey = (state: EditorState, _dispatch: unknown, view?: EditorView) => {
  if (!view || inTable(state)) return false;
  slashMenu.set(open(state, state.selection.from, true));
  return true;
};

export function slashEditorPlugin(): EditorPlugin {
  return { name: "slash-command-behavior", pmPlugins: [slashPlugin(), keymap({ "Mod-/": openByKey })] };
}
