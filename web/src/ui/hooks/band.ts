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
  if (fitsAbove(rect.top, height, gap, band)) return { top: clampToBand(rect.top - height - gap, height, band), flipped: false };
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
