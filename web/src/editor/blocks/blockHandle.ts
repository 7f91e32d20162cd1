// Which top-level block the block handle stands beside: the block at the
// pointer's height on the editor's horizontal centre, published when it
// changes and cleared a moment after the pointer left (the handle and its
// menu keep it). While the editing library drags, the editor scrolls near
// the edges of its scroll container.
import { Plugin, PluginKey } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createObservable, type Observable } from "../../base/observable";
import { takesHandle } from "./blockCommands";

export interface BlockTarget {
  pos: number;
  nodeName: string;
}

const TRACK_INTERVAL_MS = 64;
const CLEAR_DELAY_MS = 300;
const SCROLL_EDGE = 48;
const SCROLL_STEP = 12;

export interface BlockHandleController {
  target: Observable<BlockTarget | null>;
  menuOpen: Observable<boolean>;
  cancelClear(): void;
  scheduleClear(): void;
  clear(): void;
}

const controllers = new WeakMap<EditorView, BlockHandleController>();

export function blockHandleOf(view: EditorView): BlockHandleController | null {
  return controllers.get(view) ?? null;
}

/** The element whose scrolling moves the editor, or null for the window. */
export function scrollContainerOf(element: Element): HTMLElement | null {
  for (let el = element.parentElement; el; el = el.parentElement) {
    const overflow = getComputedStyle(el).overflowY;
    if ((overflow === "auto" || overflow === "scroll") && el.scrollHeight > el.clientHeight) return el;
  }
  return null;
}

/** The top-level block at a height of the view, on its horizontal centre. */
export function blockAtHeight(view: EditorView, clientY: number): BlockTarget | null {
  const rect = view.dom.getBoundingClientRect();
  const found = view.posAtCoords({ left: rect.left + rect.width / 2, top: clientY });
  if (!found) return null;
  const doc = view.state.doc;
  const $pos = doc.resolve(found.inside >= 0 ? found.inside : found.pos);
  const pos = $pos.depth === 0 ? $pos.pos : $pos.before(1);
  const node = doc.nodeAt(pos);
  if (!node || !takesHandle(node)) return null;
  return { pos, nodeName: node.type.name };
}

const hovering = () => typeof matchMedia !== "function" || matchMedia("(hover: hover)").matches;

function createController(): BlockHandleController {
  const target = createObservable<BlockTarget | null>(null);
  const menuOpen = createObservable(false);
  let timer: ReturnType<typeof setTimeout> | null = null;
  const controller: BlockHandleController = {
    target,
    menuOpen,
    cancelClear() {
      if (timer) clearTimeout(timer);
      timer = null;
    },
    scheduleClear() {
      if (timer || menuOpen.get()) return;
      timer = setTimeout(() => {
        timer = null;
        if (!menuOpen.get()) target.set(null);
      }, CLEAR_DELAY_MS);
    },
    clear() {
      controller.cancelClear();
      menuOpen.set(false);
      target.set(null);
    },
  };
  return controller;
}

export function blockHandlePlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("block-handle"),
    props: {
      // The editor keeps the focus while the menu is open: Escape closes the menu there.
      handleKeyDown(view, event) {
        const controller = blockHandleOf(view);
        if (event.key !== "Escape" || !controller?.menuOpen.get()) return false;
        controller.menuOpen.set(false);
        return true;
      },
    },
    view(view) {
      const controller = createController();
      controllers.set(view, controller);
      let last = 0;
      const onMove = (event: MouseEvent) => {
        if (!hovering() || !view.editable || view.composing) return;
        const now = Date.now();
        if (now - last < TRACK_INTERVAL_MS) return;
        last = now;
        const next = blockAtHeight(view, event.clientY);
        if (!next) {
          controller.scheduleClear();
          return;
        }
        controller.cancelClear();
        const current = controller.target.get();
        if (!current || current.pos !== next.pos || current.nodeName !== next.nodeName) controller.target.set(next);
      };
      const onLeave = (event: MouseEvent) => {
        const into = event.relatedTarget as Element | null;
        if (into?.closest?.("[data-block-handle], .ant-dropdown")) return;
        controller.scheduleClear();
      };
      const onKey = () => {
        if (!controller.menuOpen.get()) controller.clear();
      };
      const onDragOver = (event: DragEvent) => {
        if (!view.dragging) return;
        const container = scrollContainerOf(view.dom);
        const top = container ? container.getBoundingClientRect().top : 0;
        const bottom = container ? container.getBoundingClientRect().bottom : window.innerHeight;
        const by =
          event.clientY - top < SCROLL_EDGE ? -SCROLL_STEP : bottom - event.clientY < SCROLL_EDGE ? SCROLL_STEP : 0;
        if (by !== 0) (container ?? window).scrollBy(0, by);
      };
      view.dom.addEventListener("mousemove", onMove);
      view.dom.addEventListener("mouseleave", onLeave);
      view.dom.addEventListener("keydown", onKey);
      view.dom.addEventListener("dragover", onDragOver);
      return {
        update(view, previous) {
          if (view.state.doc !== previous.doc && !controller.menuOpen.get()) controller.clear();
        },
        destroy() {
          view.dom.removeEventListener("mousemove", onMove);
          view.dom.removeEventListener("mouseleave", onLeave);
          view.dom.removeEventListener("keydown", onKey);
          view.dom.removeEventListener("dragover", onDragOver);
          controller.clear();
          controllers.delete(view);
        },
      };
    },
  });
}
