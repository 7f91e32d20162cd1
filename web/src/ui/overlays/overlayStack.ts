// The one list of open transient overlays (menus, toolbars, bubbles, panels),
// bottom first. Escape closes the topmost; opening an overlay closes the
// others of its group, or all others when it is exclusive.
import { logger } from "../../base/logger";

export const OverlayGroup = {
  NODE_DECORATION: "node-decoration",
  INPUT_ASSIST: "input-assist",
  CONTEXT_MENU: "context-menu",
  BLOCK_HANDLE: "block-handle",
  TABLE_HANDLES: "table-handles",
  AI: "ai",
  NODE_TOOLBAR: "node-toolbar",
  SELECTION_TOOLBAR: "selection-toolbar",
  FIND_REPLACE: "find-replace",
  TOOLTIP_BUBBLE: "tooltip-bubble",
  EDIT_PANEL: "edit-panel",
  ACTIVITY_PANEL: "activity-panel",
  SHELL_DRAWER: "shell-drawer",
} as const;

export type OverlayGroupValue = (typeof OverlayGroup)[keyof typeof OverlayGroup];

export interface OverlayEntry {
  id: string;
  closeFn: () => void;
  group: OverlayGroupValue;
  exclusive: boolean;
}

export interface OverlayStack {
  register(id: string, closeFn: () => void, options: { group: OverlayGroupValue; exclusive?: boolean }): void;
  /** Removes the entry without closing it; with `closeFn`, only while the entry is still that registration. */
  unregister(id: string, closeFn?: () => void): void;
  closeTop(): boolean;
  closeGroup(group: OverlayGroupValue, spareId?: string): void;
  closeAll(): void;
  getActiveIds(): string[];
  isActive(id: string): boolean;
  getTopId(): string | undefined;
}

export function createOverlayStack(): OverlayStack {
  let entries: OverlayEntry[] = [];

  // An overlay whose close function throws is still on screen; it goes back
  // into the stack so that Escape or the next exclusive overlay can try again,
  // instead of staying visible with nothing able to close it.
  function tryClose(entry: OverlayEntry): boolean {
    try {
      entry.closeFn();
      return true;
    } catch (e) {
      logger.error("OverlayStack", `closing "${entry.id}" failed:`, e);
      return false;
    }
  }

  function closeEach(closing: OverlayEntry[]): void {
    const failed = closing.filter((entry) => !tryClose(entry));
    const kept = failed.filter((entry) => !entries.some((other) => other.id === entry.id));
    if (kept.length > 0) entries = [...kept, ...entries];
  }

  const stack: OverlayStack = {
    register(id, closeFn, { group, exclusive = false }) {
      entries = entries.filter((e) => e.id !== id);
      if (exclusive) stack.closeAll();
      else stack.closeGroup(group, id);
      entries = [...entries, { id, closeFn, group, exclusive }];
    },
    unregister(id, closeFn) {
      entries = entries.filter((e) => e.id !== id || (closeFn !== undefined && e.closeFn !== closeFn));
    },
    closeTop() {
      const top = entries[entries.length - 1];
      if (!top) return false;
      entries = entries.slice(0, -1);
      if (tryClose(top)) return true;
      if (!entries.some((other) => other.id === top.id)) entries = [...entries, top];
      return false;
    },
    closeGroup(group, spareId) {
      const closing = entries.filter((e) => e.group === group && e.id !== spareId);
      if (closing.length === 0) return;
      entries = entries.filter((e) => !closing.includes(e));
      closeEach(closing);
    },
    closeAll() {
      const closing = entries;
      entries = [];
      closeEach(closing);
    },
    getActiveIds: () => entries.map((e) => e.id),
    isActive: (id) => entries.some((e) => e.id === id),
    getTopId: () => entries[entries.length - 1]?.id,
  };
  return stack;
}

export const overlayStack = createOverlayStack();

let escapeFallback: (() => boolean) | null = null;

/** The handler Escape calls while no overlay is open (the frame's: leave fullscreen). */
export function setEscapeFallback(handler: (() => boolean) | null): void {
  escapeFallback = handler;
}

function insideEditable(target: EventTarget | null): boolean {
  const el = target instanceof Element ? target : null;
  return el?.closest("[contenteditable]") != null;
}

/** The Escape rule, on a given stack; the page installs it once on the document. */
export function handleEscape(event: KeyboardEvent, stack: OverlayStack = overlayStack): void {
  if (event.key !== "Escape") return;
  if (stack.getTopId() !== undefined) {
    const focused = typeof document === "undefined" ? null : document.activeElement;
    if (insideEditable(focused)) return;
    if (stack.closeTop()) {
      event.preventDefault();
      event.stopPropagation();
    }
    return;
  }
  if (escapeFallback?.()) event.preventDefault();
}

if (typeof document !== "undefined") {
  document.addEventListener("keydown", (event) => handleEscape(event));
}
