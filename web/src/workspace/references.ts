// Finding and rewriting the documents that point at a moved entry. The
// candidates are found by a workspace search for the entry's name and
// confirmed by rewriting their text; the rewrite of each one goes through the
// write-back port, so nothing that changed meanwhile is overwritten, and one
// document's failure never stops the others or undoes the move.
import { isStaleWorkspaceError } from "./errors";
import { folderOf } from "../ui/paths";
import { referenceSearchTerms, rewriteReferences, type ReferenceMove } from "./referenceText";
import type { WorkspaceWriteOutcome } from "../ports/workspace";

export interface ReferenceIO {
  search(term: string): Promise<{ paths: string[]; truncated: boolean; unreadable: string[] }>;
  /** Null when the file does not exist. */
  read(path: string): Promise<string | null>;
  write(path: string, expected: string, next: string, stillValid: () => boolean): Promise<WorkspaceWriteOutcome>;
}

export interface ReferencePlan {
  hits: Array<{ path: string; count: number }>;
  truncated: boolean;
  unreadable: string[];
}

export interface ReferenceOutcome {
  changed: string[];
  occurrences: number;
  unindexed: string[];
  skipped: string[];
  becameManaged: string[];
  failed: string[];
  conflicts: string[];
  appliedConflicts: string[];
  unreadable: string[];
  missing: string[];
  pathMoved: string[];
  truncated: boolean;
  unknown: string[];
}

interface Candidate {
  path: string;
  count: number;
  expected: string;
  rewritten: string;
}

export async function collectReferenceCandidates(move: ReferenceMove, io: Pick<ReferenceIO, "search" | "read">) {
  const answers = await Promise.all(referenceSearchTerms(move.oldPath).map((term) => io.search(term)));
  const paths = [...new Set(answers.flatMap((a) => a.paths))];
  const unreadable = new Set(answers.flatMap((a) => a.unreadable));
  const truncated = answers.some((a) => a.truncated);
  const missing: string[] = [];
  const candidates: Candidate[] = [];
  for (const path of paths) {
    let text: string | null;
    try {
      text = await io.read(path);
    } catch {
      unreadable.add(path);
      continue;
    }
    if (text === null) {
      missing.push(path);
      continue;
    }
    const rewritten = rewriteReferences(text, folderOf(path), move);
    if (rewritten.count > 0)
      candidates.push({ path, count: rewritten.count, expected: text, rewritten: rewritten.text });
  }
  return { candidates, truncated, unreadable: [...unreadable], missing };
}

export function mergePlans(plans: readonly ReferencePlan[]): ReferencePlan {
  const counts = new Map<string, number>();
  for (const plan of plans) for (const hit of plan.hits) counts.set(hit.path, (counts.get(hit.path) ?? 0) + hit.count);
  return {
    hits: [...counts].map(([path, count]) => ({ path, count })),
    truncated: plans.some((p) => p.truncated),
    unreadable: [...new Set(plans.flatMap((p) => p.unreadable))],
  };
}

export function emptyReferenceOutcome(): ReferenceOutcome {
  return {
    changed: [],
    occurrences: 0,
    unindexed: [],
    skipped: [],
    becameManaged: [],
    failed: [],
    conflicts: [],
    appliedConflicts: [],
    unreadable: [],
    missing: [],
    pathMoved: [],
    truncated: false,
    unknown: [],
  };
}

/** Files each outcome of a write under its heading. */
export function sortWriteOutcome(
  outcome: ReferenceOutcome,
  path: string,
  written: WorkspaceWriteOutcome,
  count: number,
): void {
  switch (written.kind) {
    case "changed":
      outcome.changed.push(path);
      outcome.occurrences += count;
      if (written.indexed === false) outcome.unindexed.push(path);
      return;
    case "skipped":
      (written.reason === "became-managed" ? outcome.becameManaged : outcome.skipped).push(path);
      return;
    case "unchanged":
      (written.reason === "path-moved" ? outcome.pathMoved : outcome.missing).push(path);
      return;
    case "conflict":
      (written.reason === "post-write-diverged" ? outcome.appliedConflicts : outcome.conflicts).push(path);
      return;
    case "failed":
      (written.reason === "outcome-unknown" ? outcome.unknown : outcome.failed).push(path);
  }
}

/**
 * Rewrites the candidates one after the other while `isCurrent` holds. A
 * staleWorkspace failure ends the whole step with that error.
 */
export async function applyReferenceRewrites(
  move: ReferenceMove,
  io: ReferenceIO,
  isCurrent: () => boolean,
): Promise<ReferenceOutcome> {
  const collected = await collectReferenceCandidates(move, io);
  const outcome = emptyReferenceOutcome();
  outcome.truncated = collected.truncated;
  outcome.unreadable = collected.unreadable;
  outcome.missing = [...collected.missing];
  if (!isCurrent()) return outcome;
  for (const c of collected.candidates) {
    if (!isCurrent()) break;
    try {
      sortWriteOutcome(outcome, c.path, await io.write(c.path, c.expected, c.rewritten, isCurrent), c.count);
    } catch (e) {
      if (isStaleWorkspaceError(e)) throw e;
      outcome.failed.push(c.path);
    }
  }
  return outcome;
}

/** The warning lines for an outcome, in the order the user reads them, as [key, count]. */
export function referenceNoticeLines(outcome: ReferenceOutcome): Array<[string, number]> {
  const lines: Array<[string, number]> = [];
  const lists = [
    "unindexed",
    "appliedConflicts",
    "skipped",
    "becameManaged",
    "conflicts",
    "failed",
    "unknown",
    "missing",
    "pathMoved",
  ] as const;
  for (const key of lists) {
    if (outcome[key].length > 0) lines.push([`shell:workspace.refFix.${key}`, outcome[key].length]);
  }
  if (outcome.unreadable.length > 0) lines.push(["shell:workspace.refFix.unreadable", outcome.unreadable.length]);
  if (outcome.truncated) lines.push(["shell:workspace.refFix.truncated", 0]);
  return lines;
}
