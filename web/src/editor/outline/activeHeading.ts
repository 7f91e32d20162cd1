// The heading the reader is at: the last heading whose top lies at or above
// the reading line (below the header and the toolbar), else the first. One
// page-wide value; while a click's smooth scroll runs, the clicked heading
// is held so the outline does not flicker through the headings passed.
import type { EditorView } from "prosemirror-view";
import { createObservable } from "../../base/observable";
import type { HeadingItem } from "./headingIndex";
import { drawnRange } from "../viewport";

export const activeHeading = createObservable<string | null>(null);

const HOLD_RELEASE_MS = 140;
const READING_MARGIN = 24;
const RELEASE_KEYS = new Set(["ArrowUp", "ArrowDown", "PageUp", "PageDown", "Home", "End"]);

let held: string | null = null;
let releaseTimer: ReturnType<typeof setTimeout> | null = null;

/** Holds the heading as active until the scroll it started has ended. */
export function holdActiveHeading(pos: string): void {
  held = pos;
  activeHeading.set(pos);
  if (releaseTimer !== null) clearTimeout(releaseTimer);
  releaseTimer = setTimeout(() => {
    releaseTimer = null;
    held = null;
  }, HOLD_RELEASE_MS * 4);
}

function dropHold(): void {
  held = null;
  if (releaseTimer !== null) clearTimeout(releaseTimer);
  releaseTimer = null;
}

let toolbar: Element | null = null;

function readingLine(): number {
  const header = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--app-header-h")) || 0;
  if (!toolbar || !toolbar.isConnected) toolbar = document.querySelector(".toolbar");
  const toolbarHeight = toolbar?.getBoundingClientRect().height ?? 0;
  return header + toolbarHeight + READING_MARGIN;
}

/** The active heading of the view now. */
export function computeActiveHeading(view: EditorView, items: readonly HeadingItem[]): string | null {
  if (!items.length) return null;
  const line = readingLine();
  // In a long document only a window of blocks around the view is drawn: a
  // heading before it is above the reading line, one after it below.
  const drawn = drawnRange(view.state);
  let active: HeadingItem | null = null;
  for (const item of items) {
    if (drawn && item.pos < drawn.from) {
      active = item;
      continue;
    }
    if (drawn && item.pos >= drawn.to) break;
    const dom = view.nodeDOM(item.pos);
    if (!(dom instanceof HTMLElement)) continue;
    if (dom.getBoundingClientRect().top <= line) active = item;
    else break;
  }
  return String((active ?? items[0]).pos);
}

/** Follows the reading position of the view; answers the removal. */
export function trackActiveHeading(view: EditorView, items: () => readonly HeadingItem[]): () => void {
  let frame = 0;
  const recompute = () => {
    if (held !== null) return;
    activeHeading.set(computeActiveHeading(view, items()));
  };
  const schedule = () => {
    if (frame) return;
    frame = requestAnimationFrame(() => {
      frame = 0;
      recompute();
    });
  };
  const onScroll = () => {
    if (held !== null) {
      // Each scroll of the held jump restarts the release; its end keeps the clicked heading.
      if (releaseTimer !== null) clearTimeout(releaseTimer);
      releaseTimer = setTimeout(() => {
        releaseTimer = null;
        held = null;
      }, HOLD_RELEASE_MS);
      return;
    }
    schedule();
  };
  const release = () => {
    if (held === null) return;
    dropHold();
    schedule();
  };
  const onKey = (e: KeyboardEvent) => {
    if (RELEASE_KEYS.has(e.key)) release();
  };
  window.addEventListener("scroll", onScroll, true);
  window.addEventListener("wheel", release, { passive: true });
  window.addEventListener("touchstart", release, { passive: true });
  view.dom.addEventListener("keydown", onKey);
  const onResize = () => {
    toolbar = null;
    schedule();
  };
  window.addEventListener("resize", onResize);
  dropHold();
  schedule();
  return () => {
    cancelAnimationFrame(frame);
    window.removeEventListener("scroll", onScroll, true);
    window.removeEventListener("wheel", release);
    window.removeEventListener("touchstart", release);
    view.dom.removeEventListener("keydown", onKey);
    window.removeEventListener("resize", onResize);
  };
}
