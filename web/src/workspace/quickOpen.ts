// Quick open: every Markdown file of the workspace by a fuzzy match of its
// path below the root. The query's characters must appear in the label in
// order; matches at the start, after "/", at the start of the file name and
// right after the previous match score higher, and shorter labels win ties.
import { relativeToRoot } from "../ui/paths";
import type { RootEntry } from "./store";
import type { TreeNode } from "./types";

export const QUICK_OPEN_LIMIT = 50;

export interface QuickOpenEntry {
  path: string;
  label: string;
}

export interface QuickOpenRow {
  entry: QuickOpenEntry;
  score: number;
  /** Ranges [start, end) of the label in UTF-16 units, merged when adjacent. */
  marks: Array<[number, number]>;
}

export function collectQuickOpenEntries(roots: readonly RootEntry[]): QuickOpenEntry[] {
  const entries: QuickOpenEntry[] = [];
  const several = roots.length > 1;
  for (const root of roots) {
    const visit = (node: TreeNode) => {
      if (!node.isDir && node.isMarkdown) {
        const below = relativeToRoot(node.path, root.path) ?? node.name;
        entries.push({ path: node.path, label: several ? `${root.name}/${below}` : below });
      }
      for (const child of node.children) visit(child);
    };
    if (root.tree) visit(root.tree);
  }
  return entries;
}

const fold = (c: string) => c.toLowerCase();

export function scoreQuickOpen(query: string, label: string): { score: number; marks: Array<[number, number]> } | null {
  const chars = Array.from(label);
  const folded = chars.map(fold);
  const offsets: number[] = [];
  let at = 0;
  for (const c of chars) {
    offsets.push(at);
    at += c.length;
  }
  const nameStart = chars.lastIndexOf("/") + 1;
  let score = 0;
  let previous = -1;
  const hits: number[] = [];
  for (const q of Array.from(query).map(fold)) {
    let j = previous + 1;
    while (j < folded.length && folded[j] !== q) j++;
    if (j >= folded.length) return null;
    score += 1;
    if (j === previous + 1) score += 8;
    if (j === 0 || chars[j - 1] === "/") score += 12;
    if (j === nameStart) score += 14;
    hits.push(j);
    previous = j;
  }
  if (fold(query) === folded.slice(nameStart).join("")) score += 100;
  score -= 0.05 * chars.length;
  const marks: Array<[number, number]> = [];
  for (const j of hits) {
    const start = offsets[j]!;
    const end = start + chars[j]!.length;
    const last = marks[marks.length - 1];
    if (last && last[1] === start) last[1] = end;
    else marks.push([start, end]);
  }
  return { score, marks };
}

export function rankQuickOpen(
  query: string,
  entries: readonly QuickOpenEntry[],
  limit = QUICK_OPEN_LIMIT,
): QuickOpenRow[] {
  const q = query.trim();
  if (q === "") return [];
  const rows: QuickOpenRow[] = [];
  for (const entry of entries) {
    const scored = scoreQuickOpen(q, entry.label);
    if (scored) rows.push({ entry, ...scored });
  }
  rows.sort(
    (a, b) =>
      b.score - a.score ||
      a.entry.label.length - b.entry.label.length ||
      (a.entry.label < b.entry.label ? -1 : a.entry.label > b.entry.label ? 1 : 0),
  );
  return rows.slice(0, limit);
}
