// Where a batch of transactions changed the document: ranges in the final
// document, so appended transactions can look only at what changed.
import type { Node } from "prosemirror-model";
import type { Transaction } from "prosemirror-state";

export interface ChangedRange {
  from: number;
  to: number;
}

/** The changed ranges of the transactions, mapped into the document after the last one. */
export function changedRanges(transactions: readonly Transaction[]): ChangedRange[] {
  const ranges: ChangedRange[] = [];
  transactions.forEach((tr, t) => {
    const later = transactions.slice(t + 1);
    tr.mapping.maps.forEach((map, i) => {
      const rest = tr.mapping.slice(i + 1);
      map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
        let from = rest.map(newStart, -1);
        let to = rest.map(newEnd, 1);
        for (const next of later) {
          from = next.mapping.map(from, -1);
          to = next.mapping.map(to, 1);
        }
        ranges.push({ from, to });
      });
    });
  });
  return ranges;
}

/** The positions of the nodes of a type that overlap any of the ranges (ancestors included), each once. */
export function nodesTouched(doc: Node, ranges: readonly ChangedRange[], test: (node: Node) => boolean): number[] {
  const found = new Set<number>();
  const size = doc.content.size;
  for (const { from, to } of ranges) {
    const a = Math.max(0, Math.min(from, size));
    const b = Math.max(a, Math.min(to, size));
    doc.nodesBetween(Math.max(0, a - 1), Math.min(size, b + 1), (node, pos) => {
      if (test(node)) {
        found.add(pos);
        return false;
      }
      return true;
    });
  }
  return [...found].sort((x, y) => x - y);
}

/**
 * True when no step of the transactions replaced anything at the top level:
 * each changed only the inside of one top-level block (typing, a change
 * within a list) or marks and attributes, so the top-level blocks, their
 * order and their types stayed as they were.
 */
export function changedInsideTopBlocks(transactions: readonly Transaction[]): boolean {
  return transactions.every((tr) =>
    tr.steps.every((step, i) => {
      const doc = tr.docs[i];
      let inside = true;
      step.getMap().forEach((oldStart, oldEnd) => {
        if (!inside) return;
        const $from = doc.resolve(oldStart);
        const $to = doc.resolve(oldEnd);
        inside = $from.depth > 0 && $to.depth > 0 && $from.index(0) === $to.index(0);
      });
      return inside;
    }),
  );
}
