// Image sizes as the document stores them: block images in percent of the
// editor's width, inline images in pixels, and the conversions between them.
import { clamp } from "../../base/clamp";

export const DEFAULT_EDITOR_WIDTH = 800;
const SIZE = /^(\d+(?:\.\d+)?)(px|%)$/;

let lastEditorWidth = DEFAULT_EDITOR_WIDTH;

/** The editor's content width as last measured (800 until then). */
export function editorWidth(): number {
  return lastEditorWidth;
}

export function recordEditorWidth(width: number): void {
  if (width > 0) lastEditorWidth = width;
}

export function parseSize(text: unknown): { value: number; unit: "px" | "%" } | null {
  const m = typeof text === "string" ? SIZE.exec(text) : null;
  return m ? { value: Number(m[1]), unit: m[2] as "px" | "%" } : null;
}

/** A block image's size for an inline image: N% becomes round(N/100 × width) px; other values stay. */
export function blockToInline(size: string | null, width = lastEditorWidth): string | null {
  const parsed = parseSize(size);
  return parsed?.unit === "%" ? `${Math.round((parsed.value / 100) * width)}px` : size;
}

/** An inline image's size for a block image: N px becomes round(N/width × 100) %; other values stay. */
export function inlineToBlock(size: string | null, width = lastEditorWidth): string | null {
  const parsed = parseSize(size);
  return parsed?.unit === "px" ? `${Math.round((parsed.value / width) * 100)}%` : size;
}

/** The largest width a drag may give: the editor's width minus 16, at most 2,000 (800 when unknown). */
export function resizeLimit(editorContentWidth: number | null): number {
  return editorContentWidth && editorContentWidth > 0 ? Math.min(2000, editorContentWidth - 16) : 800;
}

/** What a finished drag stores: percent of the container for block images, pixels for inline ones. */
export function storedDragSize(
  mode: "block" | "inline",
  drag: { width: number; height: number; withHeight: boolean },
  limit: number,
  containerWidth: number,
): { width: string; height: string | null } {
  if (mode === "block") {
    const container = containerWidth > 0 ? containerWidth : DEFAULT_EDITOR_WIDTH;
    const percent = (v: number) => `${clamp(Math.round((clamp(v, 5, limit) / container) * 100), 1, 100)}%`;
    return { width: percent(drag.width), height: drag.withHeight ? percent(drag.height) : null };
  }
  return {
    width: `${clamp(Math.round(drag.width), 5, 2000)}px`,
    height: drag.withHeight ? `${clamp(Math.round(drag.height), 5, 2000)}px` : null,
  };
}
