// The editor's "writing-aid" plugin: the two shortcuts, the active block
// range of each view (for focus mode) and typewriter follow, which keeps
// the caret line at the anchor height of the editing area.
import { Plugin, PluginKey, type EditorState } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createObservable, type Observable } from "../../base/observable";
import type { EditorPlugin } from "../../markdown";
import {
  getPreference,
  subscribePreferences,
  toggleWritingAidFlag,
  type WritingAidPreferences,
} from "../../preferences/preferences";
import { activeBlockRange, clampTypewriterAnchor, typewriterStep, type ActiveRange } from "./writingAidRules";
import { getEditingArea } from "../../ui/hooks/band";

const ranges = new WeakMap<EditorView, Observable<ActiveRange | null>>();

/** The active block range of a view; null once the view is gone. */
export function activeRangeOf(view: EditorView): Observable<ActiveRange | null> {
  let range = ranges.get(view);
  if (!range) {
    range = createObservable<ActiveRange | null>(view.isDestroyed ? null : activeBlockRange(view.state));
    ranges.set(view, range);
  }
  return range;
}

const sameRange = (a: ActiveRange | null, b: ActiveRange | null) =>
  a === b || (a !== null && b !== null && a.startIndex === b.startIndex && a.endIndex === b.endIndex);

const aid = (): WritingAidPreferences => getPreference("writingAid");

/** Ctrl+Alt+F and Ctrl+Alt+W in either letter case. */
export function writingAidKey(event: KeyboardEvent): "focusMode" | "typewriterFollow" | null {
  if (!event.ctrlKey || !event.altKey || event.metaKey) return null;
  const key = event.key.toLowerCase();
  if (key === "f" || event.code === "KeyF") return "focusMode";
  if (key === "w" || event.code === "KeyW") return "typewriterFollow";
  return null;
}

/** The part of the window the editing area shows: below the bars above it, above the status bar. */
function visibleArea(scroller: HTMLElement | null): { top: number; height: number } {
  const area = getEditingArea();
  const rect = scroller ? scroller.getBoundingClientRect() : { top: area.top, bottom: area.bottom };
  const top = Math.max(rect.top, area.top);
  const bottom = Math.min(rect.bottom, area.bottom);
  return { top, height: Math.max(0, bottom - top) };
}

function scrollerOf(view: EditorView): HTMLElement | null {
  for (let el = view.dom.parentElement; el; el = el.parentElement) {
    const style = getComputedStyle(el);
    if (/(auto|scroll)/.test(style.overflowY) && el.scrollHeight > el.clientHeight) return el;
  }
  return null;
}

function setRoom(view: EditorView, on: boolean, anchor: number): void {
  const parent = view.dom.parentElement;
  if (!parent) return;
  if (on) {
    parent.setAttribute("data-typewriter-room", "on");
    parent.style.setProperty("--writing-aid-anchor", String(anchor));
  } else {
    parent.removeAttribute("data-typewriter-room");
    parent.style.removeProperty("--writing-aid-anchor");
  }
}

function follow(view: EditorView): void {
  const prefs = aid();
  if (!prefs.typewriterFollow || !view.editable || !view.hasFocus() || view.composing || !view.state.selection.empty)
    return;
  let caret: { top: number; bottom: number };
  try {
    caret = view.coordsAtPos(view.state.selection.head, 1);
  } catch {
    return;
  }
  const scroller = scrollerOf(view);
  const area = visibleArea(scroller);
  const anchor = clampTypewriterAnchor(prefs.typewriterAnchor);
  if (scroller) {
    const step = typewriterStep(
      (caret.top + caret.bottom) / 2,
      area.top,
      area.height,
      anchor,
      scroller.scrollTop,
      scroller.scrollHeight - scroller.clientHeight,
    );
    if (step !== 0) scroller.scrollBy({ top: step, behavior: "smooth" });
    return;
  }
  const root = document.scrollingElement ?? document.documentElement;
  const step = typewriterStep(
    (caret.top + caret.bottom) / 2,
    area.top,
    area.height,
    anchor,
    window.scrollY,
    root.scrollHeight - window.innerHeight,
  );
  if (step !== 0) window.scrollBy({ top: step, behavior: "smooth" });
}

function sameSelection(a: EditorState, b: EditorState): boolean {
  return a.doc === b.doc && a.selection.anchor === b.selection.anchor && a.selection.head === b.selection.head;
}

export function writingAidPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("writing-aid"),
    view(view) {
      let last: EditorState | null = null;
      let frame = 0;
      let pointerDown = false;
      let secondaryPress = false;
      const schedule = () => {
        if (frame) return;
        frame = requestAnimationFrame(() => {
          frame = 0;
          if (!view.isDestroyed) follow(view);
        });
      };
      const evaluate = () => {
        const state = view.state;
        const range = activeRangeOf(view);
        const next = activeBlockRange(state);
        if (!sameRange(range.get(), next)) range.set(next);
        if (last && sameSelection(last, state)) return;
        const docChanged = last !== null && last.doc !== state.doc;
        last = state;
        // A selection moved by a right click (the context menu) is only noted.
        if (secondaryPress && !docChanged) return;
        schedule();
      };
      const onDown = (e: PointerEvent) => {
        pointerDown = true;
        secondaryPress = e.button !== 0;
      };
      const onUp = () => {
        if (!pointerDown) return;
        pointerDown = false;
        evaluate();
      };
      const onKey = () => {
        secondaryPress = false;
      };
      view.dom.addEventListener("pointerdown", onDown);
      window.addEventListener("pointerup", onUp);
      view.dom.addEventListener("keydown", onKey, true);
      let room = aid().typewriterFollow;
      let anchor = clampTypewriterAnchor(aid().typewriterAnchor);
      setRoom(view, room, anchor);
      const stop = subscribePreferences((prefs) => {
        const nextRoom = prefs.writingAid.typewriterFollow === true;
        const nextAnchor = clampTypewriterAnchor(prefs.writingAid.typewriterAnchor);
        if (nextRoom === room && nextAnchor === anchor) return;
        room = nextRoom;
        anchor = nextAnchor;
        setRoom(view, room, anchor);
        if (room) schedule();
      });
      return {
        update() {
          if (!pointerDown) evaluate();
        },
        destroy() {
          stop();
          if (frame) cancelAnimationFrame(frame);
          view.dom.removeEventListener("pointerdown", onDown);
          window.removeEventListener("pointerup", onUp);
          view.dom.removeEventListener("keydown", onKey, true);
          setRoom(view, false, anchor);
          activeRangeOf(view).set(null);
        },
      };
    },
    props: {
      handleKeyDown(_view, event) {
        const flag = writingAidKey(event);
        if (!flag) return false;
        toggleWritingAidFlag(flag);
        return true;
      },
    },
  });
}

export function writingAidEditorPlugin(): EditorPlugin {
  return { name: "writing-aid", pmPlugins: [writingAidPlugin()] };
}
