// Text operations on a formula's TeX source: the delimiters a user may type
// around it, the \textcolor blocks of the colour tool, and the block's font
// size as stored.

/** The formula without typed delimiters: "$$…$$" or "$…$" (trimmed). */
export function stripDelimiters(source: string): string {
  const text = source.trim();
  if (text.length >= 4 && text.startsWith("$$") && text.endsWith("$$")) return text.slice(2, -2).trim();
  if (/^\$[^$]*\$$/.test(text) && text.length >= 2) return text.slice(1, -1).trim();
  return text;
}

export const FONT_SIZE_MIN = 0.3;
export const FONT_SIZE_MAX = 20;
const EM_PER_PIXEL = 0.008;

export function clampFontSize(size: number): number {
  return Math.min(FONT_SIZE_MAX, Math.max(FONT_SIZE_MIN, size));
}

/** The size shown while dragging a handle: growth along the axis that moved more. */
export function dragFontSize(start: number, dx: number, dy: number, corner: "tl" | "tr" | "bl" | "br"): number {
  const gx = corner === "tl" || corner === "bl" ? -dx : dx;
  const gy = corner === "tl" || corner === "tr" ? -dy : dy;
  const growth = Math.abs(dx) >= Math.abs(dy) ? gx : gy;
  return clampFontSize(start + growth * EM_PER_PIXEL);
}

/** The size stored for a value: one decimal, 1 stored as null. */
export function storedFontSize(size: number | null): number | null {
  if (size === null || !Number.isFinite(size)) return null;
  const rounded = Math.round(clampFontSize(size) * 10) / 10;
  return rounded === 1 ? null : rounded;
}

// ---------------------------------------------------------------- colour blocks

export interface ColourBlock {
  start: number;
  /** After the closing brace. */
  end: number;
  colour: string;
  innerStart: number;
  innerEnd: number;
}

const OPEN = "\\textcolor{";

export function colourBlocks(source: string): ColourBlock[] {
  const blocks: ColourBlock[] = [];
  let from = 0;
  for (;;) {
    const start = source.indexOf(OPEN, from);
    if (start < 0) break;
    const colourStart = start + OPEN.length;
    const colourEnd = source.indexOf("}", colourStart);
    if (colourEnd < 0) break;
    from = start + 1;
    if (source[colourEnd + 1] !== "{") continue;
    const innerStart = colourEnd + 2;
    let depth = 1;
    let k = innerStart;
    for (; k < source.length; k++) {
      if (source[k] === "{") depth++;
      else if (source[k] === "}" && --depth === 0) break;
    }
    if (depth !== 0) break;
    blocks.push({ start, end: k + 1, colour: source.slice(colourStart, colourEnd), innerStart, innerEnd: k });
  }
  return blocks;
}

/** Every colour named by \textcolor in the formulas, sorted, once each. */
export function coloursOf(formulas: Iterable<string>): string[] {
  const set = new Set<string>();
  for (const f of formulas) for (const b of colourBlocks(f)) set.add(b.colour);
  return [...set].sort();
}

export interface ColourEdit {
  text: string;
  caret: number;
}

type Decision =
  { kind: "recolour"; block: ColourBlock } | { kind: "wrap" } | { kind: "whole"; block: ColourBlock | null };

function decide(source: string, start: number, end: number): Decision {
  const blocks = colourBlocks(source);
  const wholeBlock = blocks.find((b) => b.start === 0 && b.end === source.length) ?? null;
  if (start === end) {
    const inside = blocks.filter((b) => b.start < start && start < b.end).pop();
    return inside ? { kind: "recolour", block: inside } : { kind: "whole", block: wholeBlock };
  }
  const found = blocks.filter((b) => b.start < start && start < b.end).pop();
  if (!found) return wholeBlock ? { kind: "whole", block: wholeBlock } : { kind: "wrap" };
  const overlap = blocks.some((b) => b !== found && b.start < end && b.end > start);
  const coversInner = start <= found.innerStart && end >= found.innerEnd;
  return overlap || coversInner ? { kind: "recolour", block: found } : { kind: "wrap" };
}

/** Applies a colour to the selection (or the caret's block, or the whole source). */
export function applyColour(source: string, start: number, end: number, colour: string): ColourEdit {
  const d = decide(source, start, end);
  const head = (c: string) => `${OPEN}${c}}{`;
  if (d.kind === "recolour") {
    const b = d.block;
    return {
      text: source.slice(0, b.start + OPEN.length) + colour + source.slice(b.innerStart - 2),
      caret: b.innerStart + (colour.length - b.colour.length),
    };
  }
  if (d.kind === "wrap") {
    const selected = source.slice(start, end);
    return {
      text: source.slice(0, start) + head(colour) + selected + "}" + source.slice(end),
      caret: start + OPEN.length + colour.length + 2 + selected.length,
    };
  }
  const caret = OPEN.length + colour.length + 2;
  if (d.block) return { text: OPEN + colour + source.slice(d.block.innerStart - 2), caret };
  return { text: head(colour) + source + "}", caret };
}

/** Removes the colour the same rules would change; a selection that would be wrapped stays as it is. */
export function clearColour(source: string, start: number, end: number): ColourEdit {
  const d = decide(source, start, end);
  const unwrap = (b: ColourBlock) =>
    source.slice(0, b.start) + source.slice(b.innerStart, b.innerEnd) + source.slice(b.end);
  if (d.kind === "recolour") return { text: unwrap(d.block), caret: d.block.start };
  if (d.kind === "whole" && d.block) return { text: unwrap(d.block), caret: 0 };
  return { text: source, caret: start };
}
