// Fenced regions (backtick, tilde and "$$" fences, also inside blockquotes).
// Every text-level rewrite (read-side preprocessing, write-side post-pass,
// style detection) works only outside these regions so code and formulas are
// never touched.

export type LineKind = "outside" | "open" | "inside" | "close";

export interface Marker {
  char: string;
  length: number;
  quotes: number;
  rest: string;
}

export const QUOTE_PREFIX = /^(?:[ \t]*>)*[ \t]*/;

export function readMarker(line: string): Marker | null {
  // Most lines hold none of the fence characters: no pattern needs to run on them.
  if (!line.includes("`") && !line.includes("~") && !line.includes("$")) return null;
  const prefix = QUOTE_PREFIX.exec(line)![0];
  const quotes = (prefix.match(/>/g) ?? []).length;
  const body = line.slice(prefix.length);
  const m = /^(`{3,}|~{3,}|\$\$)/.exec(body);
  if (!m) return null;
  // "$$x$$" on one line is inline math, not the start of a formula block.
  if (m[1] === "$$" && /\$\$\s*$/.test(body.slice(2))) return null;
  return { char: m[1][0], length: m[1].length, quotes, rest: body.slice(m[1].length) };
}

/** Whether `marker` closes the region `open` opened. */
export function closesFence(open: Marker, marker: Marker | null): boolean {
  return (
    marker !== null &&
    marker.char === open.char &&
    marker.length >= open.length &&
    marker.quotes === open.quotes &&
    marker.rest.trim() === ""
  );
}

/** Classifies each line; a region still open at the end runs to the end. */
export function classifyFenceLines(lines: readonly string[]): LineKind[] {
  const kinds: LineKind[] = [];
  let open: Marker | null = null;
  for (const line of lines) {
    const marker = readMarker(line);
    if (!open) {
      if (marker) {
        open = marker;
        kinds.push("open");
      } else kinds.push("outside");
      continue;
    }
    if (closesFence(open, marker)) {
      kinds.push("close");
      open = null;
    } else kinds.push("inside");
  }
  return kinds;
}

const PLACEHOLDER = /^\uE000BLOCK(\d+)\uE000$/;

/**
 * Runs `step` on the text with every whole fenced region (open line to close
 * line) replaced by a placeholder line, then puts the regions back. Lines are
 * joined with "\n"; callers hand LF-normalised text.
 */
export function outsideFences(text: string, step: (text: string) => string): string {
  if (!/```|~~~|\$\$/.test(text)) return step(text);
  const lines = text.split("\n");
  const kinds = classifyFenceLines(lines);
  const regions: string[] = [];
  const outer: string[] = [];
  let current: string[] | null = null;
  for (let i = 0; i < lines.length; i++) {
    const kind = kinds[i];
    if (kind === "open") {
      current = [lines[i]];
    } else if (kind === "inside") {
      current!.push(lines[i]);
    } else if (kind === "close") {
      current!.push(lines[i]);
      outer.push(`\uE000BLOCK${regions.length}\uE000`);
      regions.push(current!.join("\n"));
      current = null;
    } else outer.push(lines[i]);
  }
  if (current) {
    outer.push(`\uE000BLOCK${regions.length}\uE000`);
    regions.push(current.join("\n"));
  }
  return restoreRegions(step(outer.join("\n")), PLACEHOLDER, regions);
}

/** Puts back the regions whose placeholder lines `step` left in place. */
export function restoreRegions(done: string, placeholder: RegExp, regions: readonly string[]): string {
  return done
    .split("\n")
    .map((line) => {
      const m = placeholder.exec(line);
      return m && regions[Number(m[1])] !== undefined ? regions[Number(m[1])] : line;
    })
    .join("\n");
}

/** The fenced regions of a text, in order, each as its joined lines. */
export function fencedRegions(text: string): string[] {
  const lines = text.split("\n");
  const kinds = classifyFenceLines(lines);
  const out: string[] = [];
  let current: string[] | null = null;
  for (let i = 0; i < lines.length; i++) {
    if (kinds[i] === "open") current = [lines[i]];
    else if (kinds[i] === "inside") current!.push(lines[i]);
    else if (kinds[i] === "close") {
      current!.push(lines[i]);
      out.push(current!.join("\n"));
      current = null;
    }
  }
  if (current) out.push(current.join("\n"));
  return out;
}
