// The vertical band of the window in which floating editor menus may be
// placed: below the top bar, tab strip and toolbar, above the status bar.

export interface Band {
  top: number;
  bottom: number;
}

function cssPixels(style: CSSStyleDeclaration, name: string): number {
  const value = parseFloat(style.getPropertyValue(name));
  return Number.isFinite(value) ? value : 0;
}

export function getUsableBand(): Band {
  const style = getComputedStyle(document.documentElement);
  const base = cssPixels(style, "--app-header-h") + cssPixels(style, "--editor-tabs-h");
  const withToolbar = base + cssPixels(style, "--app-toolbar-offset");
  const toolbar = document.querySelector(".toolbar");
  const rect = toolbar?.getBoundingClientRect();
  const top = rect && rect.height !== 0 ? Math.max(base, withToolbar, rect.bottom) : withToolbar;
  return { top, bottom: window.innerHeight - cssPixels(style, "--app-statusbar-h") };
}

export function clampToBand(y: number, height: number, band: Band): number {
  return Math.min(Math.max(y, band.top), Math.max(band.top, band.bottom - height));
}

export function fitsAbove(top: number, height: number, gap = 0, band: Band): boolean {
  return top - height - gap >= band.top;
}

export function placeAbovePreferred(
  rect: { top: number; bottom: number },
  height: number,
  gap: number,
  band: Band = getUsableBand(),
): { top: number; flipped: boolean } {
  if (fitsAbove(rect.top, height, gap, band))
    return { top: clampToBand(rect.top - height - gap, height, band), flipped: false };
  return { top: clampToBand(rect.bottom + gap, height, band), flipped: true };
}

export function placeBelowPreferred(
  rect: { top: number; bottom: number },
  height: number,
  gap: number,
  band: Band = getUsableBand(),
): { top: number; flipped: boolean } {
  const below = rect.bottom + gap;
  if (below + height <= band.bottom) return { top: clampToBand(below, height, band), flipped: false };
  return { top: clampToBand(rect.top - height - gap, height, band), flipped: true };
}

/**
 * The part of the window where the document's text is visible, as laid out
 * now: below the sticky block of tabs and toolbar (or the band's top when it
 * is not there) and above the status bar.
 */
export function getEditingArea(): Band {
  const band = getUsableBand();
  const header = document.querySelector(".editor-stage__header")?.getBoundingClientRect();
  const status = document.querySelector(".app-statusbar")?.getBoundingClientRect();
  const top = header && header.height > 0 ? Math.max(header.bottom, 0) : Math.max(band.top, 0);
  const bottom =
    status && status.height > 0 ? Math.min(status.top, window.innerHeight) : Math.min(band.bottom, window.innerHeight);
  return { top, bottom: Math.max(top, bottom) };
}

// The editor reads its margins on each of the caret's scrolling ancestors,
// several times for every key; the bars do not move within one task, so the
// area is measured once a task.
let areaThisTask: Band | null = null;

function editingAreaNow(): Band {
  if (areaThisTask) return areaThisTask;
  areaThisTask = getEditingArea();
  queueMicrotask(() => {
    areaThisTask = null;
  });
  return areaThisTask;
}

/** Room kept between the caret line and the bars when the editor scrolls it into view. */
export const CARET_ROOM = 12;

/**
 * Scroll margins for the editor against the window: the bars that cover the
 * window's top and bottom, plus some room, so a line scrolled into view is
 * never under the toolbar or the status bar. Each side is measured when it
 * is read, so the object can be handed to the editor once and stays true
 * when the bars change (a hidden toolbar, a resized window).
 */
export const editingAreaMargins: {
  readonly top: number;
  readonly bottom: number;
  readonly left: number;
  readonly right: number;
} = {
  get top() {
    return editingAreaNow().top + CARET_ROOM;
  },
  get bottom() {
    return window.innerHeight - editingAreaNow().bottom + CARET_ROOM;
  },
  left: 5,
  right: 5,
};

/**
 * The horizontal span a pop-up of the editor may take: the editor's column,
 * between the side panels that lie over the page, within the window.
 */
export function getEditingColumn(margin = 8): { left: number; right: number } {
  const column = document.getElementById("main-editor-content")?.getBoundingClientRect();
  let left = Math.max(column && column.width > 0 ? column.left : 0, 0);
  let right = Math.min(column && column.width > 0 ? column.right : window.innerWidth, window.innerWidth);
  // The strips along the window's edges that open a hidden side panel take
  // the presses over them: a pop-up stays clear of them.
  const leftStrip = document.querySelector(".sbe-hot--left")?.getBoundingClientRect();
  const rightStrip = document.querySelector(".sbe-hot--right")?.getBoundingClientRect();
  if (leftStrip && leftStrip.width > 0) left = Math.max(left, leftStrip.right);
  if (rightStrip && rightStrip.width > 0) right = Math.min(right, rightStrip.left);
  return { left: left + margin, right: Math.max(left + margin, right - margin) };
}

/** A left edge that keeps a box of this width inside the span, its start shown when it cannot fit. */
export function clampLeft(left: number, width: number, span: { left: number; right: number }): number {
  return Math.max(span.left, Math.min(left, span.right - width));
}
