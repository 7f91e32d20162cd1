// Rewriting the links and images of one Markdown text after a file or folder
// moved: which written targets point at the old place, and what they become.
// Fenced blocks and inline code are never touched.
import { encodeReferencePath, isLocalTarget, relativeReferencePath, resolveLinkTarget } from "../documents/linkTarget";
import { fileNameOf, keyIsInside, pathKey, separatorKey } from "../ui/paths";

export interface ReferenceMove {
  oldPath: string;
  newPath: string;
  isDir: boolean;
}

export interface FoundTarget {
  start: number;
  end: number;
}

/** The texts a search must find for files that may point at `oldPath`. */
export function referenceSearchTerms(oldPath: string): string[] {
  const name = fileNameOf(oldPath);
  const encoded = encodeReferencePath(name);
  return encoded === name ? [name] : [name, encoded];
}

/** Spans [start, end) of inline code: a backtick run up to the next run of the same length. */
function codeSpans(line: string): Array<[number, number]> {
  const spans: Array<[number, number]> = [];
  const runs = [...line.matchAll(/`+/g)].map((m) => ({ at: m.index!, len: m[0].length }));
  for (let i = 0; i < runs.length; i++) {
    const open = runs[i]!;
    const close = runs.findIndex((r, j) => j > i && r.len === open.len);
    if (close < 0) continue;
    spans.push([open.at, runs[close]!.at + open.len]);
    i = close;
  }
  return spans;
}

function inlineDestinations(line: string): FoundTarget[] {
  const found: FoundTarget[] = [];
  let from = 0;
  for (;;) {
    const at = line.indexOf("](", from);
    if (at < 0) break;
    let start = at + 2;
    let end: number;
    if (line.charAt(start) === "<") {
      start += 1;
      end = line.indexOf(">", start);
      if (end < 0) end = start;
    } else {
      let depth = 0;
      end = start;
      while (end < line.length) {
        const c = line.charAt(end);
        if (c === "\\") {
          end += 2;
          continue;
        }
        if (/\s/.test(c)) break;
        if (c === "(") depth += 1;
        else if (c === ")") {
          if (depth === 0) break;
          depth -= 1;
        }
        end += 1;
      }
      end = Math.min(end, line.length);
    }
    if (end > start) found.push({ start, end });
    from = at + 2;
  }
  return found;
}

/** Positions of the link and image targets of one line, in order. */
export function findLinkTargets(line: string): FoundTarget[] {
  const found = inlineDestinations(line);
  const definition = /^ {0,3}\[[^\]]+\]:[ \t]*([^\s"'<]+)/.exec(line);
  if (definition) {
    const start = definition[0].length - definition[1]!.length;
    found.push({ start, end: start + definition[1]!.length });
  }
  for (const m of line.matchAll(/<(?:img|a)\b[^>]*?\s(?:src|href)\s*=\s*(["'])(.*?)\1/gi)) {
    const start = m.index! + m[0].length - 1 - m[2]!.length;
    if (m[2]!.length > 0) found.push({ start, end: start + m[2]!.length });
  }
  const spans = codeSpans(line);
  return found
    .filter((t) => !spans.some(([a, b]) => t.start >= a && t.start < b))
    .sort((a, b) => a.start - b.start || a.end - b.end);
}

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;

function looksReferenced(text: string, oldPath: string): boolean {
  const lower = text.toLowerCase();
  const name = fileNameOf(oldPath).toLowerCase();
  const encoded = encodeReferencePath(fileNameOf(oldPath)).toLowerCase();
  const parens = encoded.replace(/%28/g, "(").replace(/%29/g, ")");
  return [name, encoded, parens].some((form) => form !== "" && lower.includes(form));
}

function isAbsoluteWritten(target: string): boolean {
  return target.startsWith("/") || /^[A-Za-z]:/.test(target) || target.startsWith("\\\\") || /^file:/i.test(target);
}

/** The new written target for one old one, or null when it does not point at the moved entry. */
function rewriteTarget(
  written: string,
  baseDir: string,
  move: ReferenceMove,
  oldKey: string,
  newKey: string,
): string | null {
  const target = resolveLinkTarget(written, { baseDir });
  if (!isLocalTarget(target)) return null;
  const key = pathKey(target.absPath);
  let moved: string;
  if (key === oldKey) moved = newKey;
  else if (move.isDir && keyIsInside(key, oldKey) && key !== oldKey) {
    moved = newKey + "/" + separatorKey(target.absPath).slice(oldKey.length + 1);
  } else return null;
  const hash = written.indexOf("#");
  const fragment = hash < 0 ? "" : written.slice(hash);
  const body = isAbsoluteWritten(written)
    ? encodeReferencePath(moved)
    : relativeReferencePath(moved, baseDir).replace(/\\/g, "/");
  return body + fragment;
}

/** The text with every target that pointed at the moved entry rewritten, and how many were. */
export function rewriteReferences(text: string, baseDir: string, move: ReferenceMove): { text: string; count: number } {
  if (!looksReferenced(text, move.oldPath)) return { text, count: 0 };
  const oldKey = pathKey(move.oldPath);
  const newKey = separatorKey(move.newPath);
  const lines = text.split("\n");
  let fence: { char: string; len: number } | null = null;
  let count = 0;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i]!;
    const opener = FENCE_OPEN.exec(line);
    if (fence) {
      if (opener && opener[1]!.charAt(0) === fence.char && opener[1]!.length >= fence.len) fence = null;
      continue;
    }
    if (opener) {
      fence = { char: opener[1]!.charAt(0), len: opener[1]!.length };
      continue;
    }
    let out = "";
    let last = 0;
    let previousEnd = -1;
    for (const t of findLinkTargets(line)) {
      if (t.start < previousEnd) continue;
      previousEnd = t.end;
      const next = rewriteTarget(line.slice(t.start, t.end), baseDir, move, oldKey, newKey);
      if (next === null) continue;
      out += line.slice(last, t.start) + next;
      last = t.end;
      count += 1;
    }
    if (last > 0) lines[i] = out + line.slice(last);
  }
  return count === 0 ? { text, count: 0 } : { text: lines.join("\n"), count };
}
