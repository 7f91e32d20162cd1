// The writing aid's arithmetic: normalised settings, the active block range
// of a selection, and the veil and wash of focus mode.
import type { EditorState } from "prosemirror-state";
import { clamp } from "../../base/clamp";

export interface ActiveRange {
  startIndex: number;
  endIndex: number;
}

const num = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export const clampTypewriterAnchor = (v: unknown): number => (num(v) ? clamp(v, 10, 90) : 38);
export const filmAlpha = (dimStrength: unknown): number => (num(dimStrength) ? clamp(dimStrength, 0, 100) : 75) / 100;
export const washAlpha = (focusStrength: unknown): number =>
  (num(focusStrength) ? clamp(focusStrength, 0, 100) : 0) / 100;
export const featherOf = (featherPx: unknown): number => (num(featherPx) ? clamp(Math.round(featherPx), 0, 60) : 0);

const HEX_COLOUR = /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/;
export const TEXT_COLOUR = "var(--color-text)";
export const CONTAINER_BACKGROUND = "var(--color-bg-container)";

/** "auto" and anything but a 3- or 6-digit hex colour fall back to the interface text colour. */
export const focusColourOf = (colour: unknown): string =>
  typeof colour === "string" && HEX_COLOUR.test(colour) ? colour : TEXT_COLOUR;

/** The top-level blocks holding the selection; null for an empty document. */
export function activeBlockRange(state: EditorState): ActiveRange | null {
  const { doc, selection } = state;
  const count = doc.childCount;
  if (count === 0) return null;
  const last = count - 1;
  const indexAt = (pos: number) => clamp(doc.resolve(pos).index(0), 0, last);
  const startIndex = indexAt(selection.from);
  if (selection.empty) return { startIndex, endIndex: startIndex };
  const $to = doc.resolve(selection.to);
  let endIndex = $to.index(0);
  // An end between two top-level blocks belongs to the block before it.
  if ($to.depth === 0) endIndex -= 1;
  return { startIndex, endIndex: clamp(Math.max(endIndex, startIndex), 0, last) };
}

/** The alpha of a CSS colour: 0 for "transparent", the fourth value or the slash value, else 1. */
export function alphaOf(colour: string): number {
  const text = colour.trim().toLowerCase();
  if (text === "transparent") return 0;
  const open = text.indexOf("(");
  if (open < 0 || !text.endsWith(")")) return 1;
  const inner = text.slice(open + 1, -1);
  let value: string | undefined;
  if (inner.includes("/")) value = inner.split("/")[1]?.trim();
  else {
    const parts = inner.split(",").map((p) => p.trim());
    if (parts.length === 4) value = parts[3];
  }
  if (value === undefined) return 1;
  const n = parseFloat(value);
  if (!Number.isFinite(n)) return 1;
  return value.endsWith("%") ? n / 100 : n;
}

const mix = (colour: string, alpha: number) =>
  `color-mix(in srgb, ${colour} ${Math.round(alpha * 1000) / 10}%, transparent)`;

/** The veil colour over the paper's colour at the film's alpha; null for no veil. */
export function veilColour(paper: string | null | undefined, alpha: number): string | null {
  if (alpha <= 0) return null;
  const base = !paper || alphaOf(paper) < 1 ? CONTAINER_BACKGROUND : paper;
  return mix(base, alpha);
}

export interface FocusEdges {
  top: number;
  bottom: number;
  fadeTop: number;
  fadeBottom: number;
}

export function focusEdges(bandTop: number, bandBottom: number, feather: number, height: number): FocusEdges {
  const top = Math.round(clamp(bandTop, 0, height));
  const bottom = Math.round(clamp(Math.max(bandBottom, bandTop), top, height));
  return {
    top,
    bottom,
    fadeTop: Math.round(clamp(top - feather, 0, height)),
    fadeBottom: Math.round(clamp(bottom + feather, 0, height)),
  };
}

export function veilGradient(colour: string, e: FocusEdges, height: number): string {
  return `linear-gradient(to bottom, ${colour} 0px, ${colour} ${e.fadeTop}px, transparent ${e.top}px, transparent ${e.bottom}px, ${colour} ${e.fadeBottom}px, ${colour} ${height}px)`;
}

export function washGradient(colour: string, alpha: number, e: FocusEdges): string | null {
  if (alpha <= 0) return null;
  const c = mix(colour, alpha);
  return `linear-gradient(to bottom, transparent 0px, transparent ${e.fadeTop}px, ${c} ${e.top}px, ${c} ${e.bottom}px, transparent ${e.fadeBottom}px, transparent 100%)`;
}

/** The scroll step that brings the caret line to the anchor, clamped to the scroller's range. */
export function typewriterStep(
  caretMiddle: number,
  areaTop: number,
  areaHeight: number,
  anchor: number,
  scrollTop: number,
  maxScroll: number,
): number {
  const offset = caretMiddle - (areaTop + (areaHeight * anchor) / 100);
  if (offset === 0) return 0;
  return clamp(scrollTop + offset, 0, Math.max(0, maxScroll)) - scrollTop;
}
