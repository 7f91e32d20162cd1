// Block fidelity: untouched top-level blocks are written back byte for byte
// from the text that was loaded; only new or changed runs are written
// normalised, in the file's line endings. Any doubt gives way to a
// normalised write of the whole document.

import type { Node } from "prosemirror-model";
import type { EditorContext } from "./context";
import type { PairingEntry } from "./convert";
import type { Nodes as MdNode } from "mdast";
import { treeText } from "./syntax";
import { trimBlankEdges, writeNormalised, withoutTrailingPlaceholder, type WriteOptions } from "./write";
import { scopedLog } from "../base/logger";
const log = scopedLog("fidelity");

export interface FidelitySegment {
  kind: "block" | "anchor";
  rawFrom: number;
  rawTo: number;
  astType: string;
  nodes?: Node[];
  identifier?: string;
  /** A footnote definition's note as the document reads it (its paragraphs' text). */
  note?: string;
}

export interface FidelitySnapshot {
  raw: string;
  segments: FidelitySegment[];
  nodeToSegment: Map<Node, number>;
  eol: "\r\n" | "\n";
  /** Lower-cased labels of the footnote references of the loaded document. */
  footnoteLabels?: ReadonlySet<string>;
  /**
   * True when the block map could not be built: the snapshot then only knows
   * that the loaded document as a whole came from `raw`, so an unedited
   * document is still written back unchanged.
   */
  wholeText?: boolean;
  reason?: string;
}

export type PlanOp =
  | { op: "seg"; segment: number }
  /** Segments `from` to `to` kept as loaded, every one as a "seg" op would keep it. */
  | { op: "run"; from: number; to: number }
  | { op: "drop"; segment: number }
  | { op: "chunk"; nodes: Node[]; consume: { from: number; to: number } | null };

export interface FidelityPlan {
  ops: PlanOp[];
  allClean: boolean;
  anyNonVerbatim: boolean;
  /** The document's footnotes in order: lower-cased label → the reference as written and its note. */
  footnotes?: Map<string, { id: string; note: string; node: Node }>;
}

type GiveWay = { ok: false; reason: string };

// ---------------------------------------------------------------- counters

const counters = {
  snapshotsRequested: 0,
  snapshotsBuilt: 0,
  snapshotFailures: new Map<string, number>(),
  assembliesAttempted: 0,
  assembled: 0,
  giveWays: new Map<string, number>(),
};

function count(map: Map<string, number>, reason: string, what: "快照" | "装配") {
  if (!map.has(reason)) log.debug(`首次让位（${what}）: ${reason}`);
  map.set(reason, (map.get(reason) ?? 0) + 1);
}

export function resetFidelityCounters(): void {
  counters.snapshotsRequested = counters.snapshotsBuilt = counters.assembliesAttempted = counters.assembled = 0;
  counters.snapshotFailures.clear();
  counters.giveWays.clear();
}

const percent = (part: number, whole: number) => (whole ? ((part / whole) * 100).toFixed(1) : "—");
const reasons = (map: Map<string, number>) =>
  map.size ? [...map].map(([reason, n]) => `${reason}×${n}`).join(", ") : "（无）";

/** The fidelity section of the performance report. */
export function formatFidelitySummary(): string {
  const c = counters;
  return [
    "── 保真（块级原文回填）──",
    `快照: n=${c.snapshotsRequested} 建成=${c.snapshotsBuilt}（${percent(c.snapshotsBuilt, c.snapshotsRequested)}%）  失败原因: ${reasons(c.snapshotFailures)}`,
    `装配: n=${c.assembliesAttempted} 成功=${c.assembled}（${percent(c.assembled, c.assembliesAttempted)}%）  让位原因: ${reasons(c.giveWays)}`,
  ].join("\n");
}

// ---------------------------------------------------------------- snapshot

interface RawLine {
  text: string;
  start: number;
  next: number;
}

/** Lines, or pairing entries, gone through between two yields of a snapshot's steps. */
const LINES_PER_STEP = 8192;
const ENTRIES_PER_STEP = 256;

function* rawLines(raw: string): Generator<void, RawLine[]> {
  const lines: RawLine[] = [];
  let start = raw.charCodeAt(0) === 0xfeff ? 1 : 0;
  const re = /\r\n|\r|\n/g;
  for (let m = re.exec(raw); ; m = re.exec(raw)) {
    if (!m) {
      lines.push({ text: raw.slice(start), start, next: raw.length });
      break;
    }
    lines.push({ text: raw.slice(start, m.index), start, next: m.index + m[0].length });
    start = m.index + m[0].length;
    if (lines.length % LINES_PER_STEP === 0) yield;
  }
  return lines;
}

/** Runs a snapshot's steps to their end. */
function finished<T>(steps: Generator<void, T>): T {
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

const JOINERS = /[\u200C\uFDD0-\uFDEF]/g;
const blank = (s: string) => s.trim() === "";
const loose = (s: string) =>
  s
    .replace(JOINERS, "")
    .replace(/<\/?[a-zA-Z][^>]*>/g, "")
    .replace(/[^\p{L}\p{N}]/gu, "");
const squeeze = (s: string) => s.replace(JOINERS, "").replace(/[ \t\r]/g, "");
const sideOk = (s: string) => s === "" || s.includes("<!--") || s.includes("-->") || /^[\p{P}\p{S}]+$/u.test(s);

export function linesEquivalent(a: string | undefined, b: string | undefined): boolean {
  if (a === undefined || b === undefined) return false;
  if (a === b) return true;
  const ab = blank(a);
  const bb = blank(b);
  if (ab && bb) return true;
  if (ab || bb) return false;
  if (loose(a) === loose(b)) return true;
  const sa = squeeze(a);
  const sb = squeeze(b);
  const contains = (outer: string, inner: string) => {
    if (!inner) return false;
    const at = outer.indexOf(inner);
    return at >= 0 && sideOk(outer.slice(0, at)) && sideOk(outer.slice(at + inner.length));
  };
  return contains(sa, sb) || contains(sb, sa);
}

const LOOKAHEAD = 400;
const INSERTED = -1;

/** Maps each preprocessed line to its raw line (or INSERTED); null when they cannot be aligned. */
export function mapLines(raw: readonly string[], prep: readonly string[]): number[] | null {
  if (raw.length === prep.length && raw.every((line, i) => line === prep[i])) return raw.map((_, i) => i);
  const map: number[] = new Array(prep.length);
  let a = 0;
  let o = 0;
  const find = (list: readonly string[], from: number, target: string, skipBlank: boolean) => {
    for (let k = 1; k <= LOOKAHEAD && from + k < list.length; k++) {
      const line = list[from + k];
      if (skipBlank && blank(line)) continue;
      if (linesEquivalent(line, target)) return k;
    }
    return -1;
  };
  while (o < prep.length) {
    if (linesEquivalent(raw[a], prep[o])) {
      map[o++] = a++;
      continue;
    }
    if (blank(prep[o]) && a < raw.length && !blank(raw[a])) {
      map[o++] = INSERTED;
      continue;
    }
    if (a < raw.length && blank(raw[a])) {
      a++;
      continue;
    }
    if (a >= raw.length) return null;
    let k = find(raw, a, prep[o], true);
    if (k < 0) k = find(raw, a, prep[o], false);
    if (k > 0) {
      a += k;
      continue;
    }
    k = find(prep, o, raw[a], true);
    if (k < 0) k = find(prep, o, raw[a], false);
    if (k > 0) {
      for (let i = 0; i < k; i++) map[o++] = INSERTED;
      continue;
    }
    return null;
  }
  return map;
}

function fail(reason: string): GiveWay {
  return { ok: false, reason };
}

/** A footnote definition's note as reading the file gives it to its references. */
function footnoteNote(definition: unknown): string {
  const kids = (definition as { children?: MdNode[] }).children ?? [];
  return kids
    .filter((n) => n.type === "paragraph")
    .map((n) => treeText(n))
    .join("\n");
}

type FootnoteRef = { id: string; note: string; node: Node };

/** The footnote references under each top-level block seen so far: nodes never change, so neither do these. */
const refsByBlock = new WeakMap<Node, readonly FootnoteRef[]>();

function footnoteRefsOf(node: Node): readonly FootnoteRef[] {
  const known = refsByBlock.get(node);
  if (known) return known;
  const type = node.type.schema.nodes.footnoteRef;
  const refs: FootnoteRef[] = [];
  const visit = (n: Node) => {
    if (n.type === type) refs.push({ id: String(n.attrs.id ?? ""), note: String(n.attrs.content ?? ""), node: n });
    else if (!n.type.spec.code) n.forEach(visit);
  };
  if (type) visit(node);
  refsByBlock.set(node, refs);
  return refs;
}

type BlockSnapshot = { ok: true; snapshot: FidelitySnapshot } | GiveWay;

/** Builds the block map of a clean parse. */
export function buildBlockSnapshot(raw: string, prep: string, pairing: readonly PairingEntry[]): BlockSnapshot {
  return finished(blockSnapshotSteps(raw, prep, pairing));
}

/** `buildBlockSnapshot`, yielding every so often (a long text's map is built over several tasks). */
function* blockSnapshotSteps(
  raw: string,
  prep: string,
  pairing: readonly PairingEntry[],
): Generator<void, BlockSnapshot> {
  const rlines = yield* rawLines(raw);
  const plines = prep.split("\n");
  yield;
  const map = mapLines(
    rlines.map((l) => l.text),
    plines,
  );
  if (!map) return fail("align-failed");
  yield;
  const segments: FidelitySegment[] = [];
  const nodeToSegment = new Map<Node, number>();
  const footnoteLabels = new Set<string>();
  let prevEnd = 0;
  for (const [k, entry] of pairing.entries()) {
    if (k % ENTRIES_PER_STEP === ENTRIES_PER_STEP - 1) yield;
    const pos = entry.treeNode.position;
    if (!pos) return fail("position-missing");
    const first = pos.start.line - 1;
    let last = pos.end.line - 1;
    if (pos.end.column === 1 && last > first) last--;
    if (first < 0 || last >= map.length) return fail("position-missing");
    const from = map[first];
    const to = map[last];
    if (from === INSERTED || to === INSERTED || from > to) return fail("range-unsound");
    let prev = from;
    for (let i = first + 1; i < last; i++) {
      if (map[i] === INSERTED) continue;
      if (map[i] < prev || map[i] > to) return fail("range-unsound");
      prev = map[i];
    }
    const rawFrom = rlines[from].start;
    const rawTo = rlines[to].next;
    if (rawFrom < prevEnd || rawTo <= rawFrom) return fail("range-unsound");
    prevEnd = rawTo;
    const tree = entry.treeNode as { type: string; identifier?: string; label?: string };
    const index = segments.length;
    if (entry.anchor || entry.nodes.length === 0) {
      const segment: FidelitySegment = {
        kind: "anchor",
        rawFrom,
        rawTo,
        astType: tree.type,
        identifier: (tree.identifier ?? tree.label ?? "").toLowerCase(),
      };
      if (tree.type === "footnoteDefinition") segment.note = footnoteNote(entry.treeNode);
      segments.push(segment);
      continue;
    }
    for (const node of entry.nodes) for (const ref of footnoteRefsOf(node)) footnoteLabels.add(ref.id.toLowerCase());
    for (const node of entry.nodes) {
      if (nodeToSegment.has(node)) return fail("duplicate-node-claim");
      nodeToSegment.set(node, index);
    }
    segments.push({ kind: "block", rawFrom, rawTo, astType: tree.type, nodes: entry.nodes });
  }
  return {
    ok: true,
    snapshot: { raw, segments, nodeToSegment, eol: raw.includes("\r\n") ? "\r\n" : "\n", footnoteLabels },
  };
}

/**
 * The snapshot a parse offers: the block map when it can be built, else the
 * whole-text form (unedited documents still come back unchanged).
 */
export function buildSnapshot(
  raw: string,
  prep: string,
  pairing: readonly PairingEntry[],
  doc: Node,
  degraded: boolean,
): FidelitySnapshot {
  return finished(snapshotSteps(raw, prep, pairing, doc, degraded));
}

/** `buildSnapshot` a step at a time: each `next()` does a bounded part of the work. */
export function* snapshotSteps(
  raw: string,
  prep: string,
  pairing: readonly PairingEntry[],
  doc: Node,
  degraded: boolean,
): Generator<void, FidelitySnapshot> {
  counters.snapshotsRequested++;
  let reason = "degraded-parse";
  if (!degraded) {
    try {
      const built = yield* blockSnapshotSteps(raw, prep, pairing);
      if (built.ok) {
        counters.snapshotsBuilt++;
        return built.snapshot;
      }
      reason = built.reason;
    } catch (error) {
      reason = "snapshot-threw";
      log.debug("snapshot failed", error);
    }
  }
  count(counters.snapshotFailures, reason, "快照");
  const nodes: Node[] = [];
  doc.forEach((n) => nodes.push(n));
  const nodeToSegment = new Map(nodes.map((n) => [n, 0] as const));
  return {
    raw,
    segments: [{ kind: "block", rawFrom: 0, rawTo: raw.length, astType: "root", nodes }],
    nodeToSegment,
    eol: raw.includes("\r\n") ? "\r\n" : "\n",
    wholeText: true,
    reason,
  };
}

// ---------------------------------------------------------------- plan

const hasToc = (nodes: readonly Node[] | undefined) => (nodes ?? []).some((n) => n.type.name === "toc");

/**
 * The ops for nodes `from` to `to` (their segments by
 * `segmentAt`, -1 for a new node): each kept segment in its place, each run
 * of new nodes written where the segments it replaces stood, the anchors
 * between kept. With `headLast`, the segments up to it stand before as one
 * kept run; with `tailRun`, the segments of that run after.
 */
function planOps(
  segs: readonly FidelitySegment[],
  nodes: readonly Node[],
  segmentAt: (i: number) => number,
  from: number,
  to: number,
  tailRun: { from: number; to: number } | null,
  headLast = -1,
): PlanOp[] | GiveWay {
  const ops: PlanOp[] = [];
  let s = 0;
  const handleUpTo = (end: number): GiveWay | null => {
    for (; s < end; s++) {
      if (segs[s].kind === "anchor") ops.push({ op: "seg", segment: s });
      else {
        if (hasToc(segs[s].nodes)) return fail("hostile-node");
        ops.push({ op: "drop", segment: s });
      }
    }
    return null;
  };
  if (headLast >= 0) {
    ops.push({ op: "run", from: 0, to: headLast });
    s = headLast + 1;
  }
  let i = from;
  while (i < to) {
    const e = segmentAt(i);
    if (e >= 0) {
      const bad = handleUpTo(e);
      if (bad) return bad;
      ops.push({ op: "seg", segment: e });
      s = e + 1;
      while (i < to && segmentAt(i) === e) i++;
      continue;
    }
    const run: Node[] = [];
    while (i < to && segmentAt(i) < 0) run.push(nodes[i++]);
    if (hasToc(run)) return fail("hostile-node");
    const p = i < nodes.length ? segmentAt(i) : segs.length;
    const blocks: number[] = [];
    for (let k = s; k < p; k++) if (segs[k].kind === "block") blocks.push(k);
    if (blocks.some((k) => hasToc(segs[k].nodes))) return fail("hostile-node");
    const held: number[] = [];
    // Definitions after the last block (footnotes at the end of a file) stay
    // after text added at the end.
    const atEnd = p === segs.length && !blocks.length;
    for (let k = s; k < p; k++) {
      if (segs[k].kind !== "anchor") continue;
      if (!atEnd && (!blocks.length || k < blocks[0])) ops.push({ op: "seg", segment: k });
      else held.push(k);
    }
    const consume = blocks.length ? { from: segs[blocks[0]].rawFrom, to: segs[blocks[blocks.length - 1]].rawTo } : null;
    ops.push({ op: "chunk", nodes: run, consume });
    for (const k of held) {
      if (consume && segs[k].rawFrom < consume.to) return fail("anchor-consumed");
      ops.push({ op: "seg", segment: k });
    }
    s = p;
  }
  if (tailRun) {
    const bad = handleUpTo(tailRun.from);
    if (bad) return bad;
    ops.push({ op: "run", ...tailRun });
    s = tailRun.to + 1;
  }
  const bad = handleUpTo(segs.length);
  return bad ?? ops;
}

export function planFidelity(doc: Node, snapshot: FidelitySnapshot): FidelityPlan | GiveWay {
  const nodes = withoutTrailingPlaceholder(doc);
  const segs = snapshot.segments;
  // A segment counts as kept only when all its nodes are there, together and
  // in order, starting where its first node last stands. The snapshot's own
  // node map finds the segments, so no map of the document is built per write.
  const segmentAt: number[] = nodes.map(() => -1);
  const starts = new Int32Array(segs.length).fill(-1);
  for (let i = nodes.length - 1; i >= 0; i--) {
    const index = snapshot.nodeToSegment.get(nodes[i]);
    if (index !== undefined && starts[index] < 0 && segs[index].nodes?.[0] === nodes[i]) starts[index] = i;
  }
  segs.forEach((seg, index) => {
    const start = starts[index];
    if (seg.kind !== "block" || start < 0) return;
    const intact = seg.nodes!.every((n, k) => nodes[start + k] === n);
    if (intact) seg.nodes!.forEach((_, k) => (segmentAt[start + k] = index));
  });
  if (snapshot.wholeText) {
    const intact = segmentAt.length === segs[0].nodes!.length && segmentAt.every((s) => s === 0);
    return intact
      ? { ops: [{ op: "seg", segment: 0 }], allClean: true, anyNonVerbatim: false }
      : fail("whole-text-only");
  }
  let last = -1;
  for (let i = 0; i < nodes.length; i++) {
    const s = segmentAt[i];
    if (s < 0 || (i > 0 && segmentAt[i - 1] === s)) continue;
    if (s <= last) return fail("reordered-blocks");
    last = s;
  }
  // Two lists of one kind that come to stand next to each other read back as
  // one list unless their markers differ. Only the normalised writer picks
  // the markers, so unless the pair stood so in the loaded text, it writes.
  for (let i = 1; i < nodes.length; i++) {
    const kind = nodes[i].type.name;
    if ((kind !== "bullet_list" && kind !== "ordered_list") || nodes[i - 1].type.name !== kind) continue;
    const [a, b] = [segmentAt[i - 1], segmentAt[i]];
    if (a < 0 && b < 0) continue; // one run, written together
    if (a < 0 || !(b === a || b === a + 1)) return fail("lists-joined");
  }
  const ops = planOps(segs, nodes, (i) => segmentAt[i], 0, nodes.length, null);
  if (!Array.isArray(ops)) return ops;
  const allClean = ops.every((op) => op.op === "seg");
  if (!allClean) {
    for (const op of ops) {
      if (op.op === "seg" && segs[op.segment].kind === "block" && hasToc(segs[op.segment].nodes))
        return fail("hostile-node");
    }
  }
  const footnotes = new Map<string, { id: string; note: string; node: Node }>();
  if (!allClean)
    for (const node of nodes)
      for (const ref of footnoteRefsOf(node))
        if (!footnotes.has(ref.id.toLowerCase())) footnotes.set(ref.id.toLowerCase(), ref);
  return { ops, allClean, anyNonVerbatim: !allClean, footnotes };
}

// ---------------------------------------------------------------- plan in runs

/**
 * What a block snapshot knows of its loaded document, made once per
 * snapshot: its top-level nodes in order with their segments, so that a
 * write finds the blocks an edit left in place at the start and the end of
 * the document by comparing nodes, and plans only the blocks between.
 */
interface LoadedBlocks {
  nodes: Node[];
  segmentOf: Int32Array;
  /** Whether each node is the first of its segment. */
  first: Uint8Array;
  /** Pairs of neighbouring lists that could not stand so, counted up to each node (the pair it ends included). */
  listsJoined: Int32Array;
  /** The block segments holding a table of contents, in order. */
  tocSegments: number[];
  /** The footnote references of the loaded nodes in order, with the node each stands under. */
  refs: { index: number; ref: FootnoteRef }[];
}

const loadedBlocks = new WeakMap<FidelitySnapshot, LoadedBlocks>();

const isList = (node: Node) => node.type.name === "bullet_list" || node.type.name === "ordered_list";

/** Whether two neighbouring nodes, at segments a and b (-1 for none), can be written as they stand. */
function listsApart(before: Node, after: Node, a: number, b: number): boolean {
  if (!isList(after) || before.type.name !== after.type.name) return true;
  if (a < 0 && b < 0) return true;
  return a >= 0 && (b === a || b === a + 1);
}

function loadedBlocksOf(snapshot: FidelitySnapshot): LoadedBlocks {
  const known = loadedBlocks.get(snapshot);
  if (known) return known;
  const nodes: Node[] = [];
  const segmentOf: number[] = [];
  const first: number[] = [];
  const tocSegments: number[] = [];
  snapshot.segments.forEach((seg, index) => {
    if (seg.kind !== "block") return;
    if (hasToc(seg.nodes)) tocSegments.push(index);
    seg.nodes!.forEach((node, k) => {
      nodes.push(node);
      segmentOf.push(index);
      first.push(k === 0 ? 1 : 0);
    });
  });
  const listsJoined = new Int32Array(nodes.length);
  const refs: LoadedBlocks["refs"] = [];
  nodes.forEach((node, i) => {
    const joined = i > 0 && !listsApart(nodes[i - 1], node, segmentOf[i - 1], segmentOf[i]);
    listsJoined[i] = (i > 0 ? listsJoined[i - 1] : 0) + (joined ? 1 : 0);
    for (const ref of footnoteRefsOf(node)) refs.push({ index: i, ref });
  });
  const made = {
    nodes,
    segmentOf: Int32Array.from(segmentOf),
    first: Uint8Array.from(first),
    listsJoined,
    tocSegments,
    refs,
  };
  loadedBlocks.set(snapshot, made);
  return made;
}

/**
 * The plan `planFidelity` makes, with the loaded blocks an edit left in
 * place before and after it standing as two runs, so that its cost is that
 * of the blocks between; null where only the block-by-block plan can tell
 * (a node of a kept run standing again between them).
 */
export function planInRuns(doc: Node, snapshot: FidelitySnapshot): FidelityPlan | GiveWay | null {
  if (snapshot.wholeText) return null;
  const loaded = loadedBlocksOf(snapshot);
  const kept = loaded.nodes;
  const nodes = withoutTrailingPlaceholder(doc);
  const segs = snapshot.segments;
  const [n, m] = [kept.length, nodes.length];
  // The kept runs: nodes as loaded from the start and from the end, each
  // ending on a segment's edge.
  const limit = Math.min(n, m);
  let head = 0;
  while (head < limit && nodes[head] === kept[head]) head++;
  while (head > 0 && head < n && !loaded.first[head]) head--;
  let tail = 0;
  while (tail < limit - head && nodes[m - 1 - tail] === kept[n - 1 - tail]) tail++;
  while (tail > 0 && !loaded.first[n - tail]) tail--;
  const headLast = head > 0 ? loaded.segmentOf[head - 1] : -1;
  const tailFirst = tail > 0 ? loaded.segmentOf[n - tail] : segs.length;
  const middleEnd = m - tail;
  // The middle's segments, as the block-by-block plan finds them.
  const middle = new Int32Array(middleEnd - head).fill(-1);
  const starts = new Map<number, number>();
  for (let i = middleEnd - 1; i >= head; i--) {
    const index = snapshot.nodeToSegment.get(nodes[i]);
    if (index === undefined) continue;
    if (index <= headLast || index >= tailFirst) return null;
    if (!starts.has(index) && segs[index].nodes?.[0] === nodes[i]) starts.set(index, i);
  }
  for (const [index, start] of starts) {
    const seg = segs[index];
    if (seg.kind !== "block") continue;
    if (seg.nodes!.every((node, k) => nodes[start + k] === node))
      seg.nodes!.forEach((_, k) => (middle[start + k - head] = index));
  }
  const segmentAt = (i: number) =>
    i < head ? loaded.segmentOf[i] : i >= middleEnd ? loaded.segmentOf[i - m + n] : middle[i - head];
  let last = headLast;
  for (let i = head; i < m; i++) {
    const s = segmentAt(i);
    if (s < 0 || (i > 0 && segmentAt(i - 1) === s)) continue;
    if (s <= last) return fail("reordered-blocks");
    last = s;
    if (i >= middleEnd) break;
  }
  const joinedIn = (from: number, to: number) => to > from && loaded.listsJoined[to] - loaded.listsJoined[from] > 0;
  if ((head > 1 && loaded.listsJoined[head - 1] > 0) || (tail > 1 && joinedIn(n - tail, n - 1)))
    return fail("lists-joined");
  for (let i = Math.max(1, head); i <= Math.min(m - 1, middleEnd); i++)
    if (!listsApart(nodes[i - 1], nodes[i], segmentAt(i - 1), segmentAt(i))) return fail("lists-joined");
  const tailRun = tail > 0 ? { from: tailFirst, to: loaded.segmentOf[n - 1] } : null;
  const ops = planOps(segs, nodes, segmentAt, head, middleEnd, tailRun, head > 0 ? headLast : -1);
  if (!Array.isArray(ops)) return ops;
  const allClean = ops.every((op) => op.op === "seg" || op.op === "run");
  if (!allClean) {
    for (const op of ops) {
      if (op.op === "seg" && segs[op.segment].kind === "block" && hasToc(segs[op.segment].nodes))
        return fail("hostile-node");
      if (op.op === "run" && loaded.tocSegments.some((k) => k >= op.from && k <= op.to)) return fail("hostile-node");
    }
  }
  const footnotes = new Map<string, FootnoteRef>();
  const note = (ref: FootnoteRef) => {
    if (!footnotes.has(ref.id.toLowerCase())) footnotes.set(ref.id.toLowerCase(), ref);
  };
  if (!allClean) {
    for (const { index, ref } of loaded.refs) if (index < head) note(ref);
    for (let k = head; k < middleEnd; k++) for (const ref of footnoteRefsOf(nodes[k])) note(ref);
    for (const { index, ref } of loaded.refs) if (index >= n - tail) note(ref);
  }
  return { ops, allClean, anyNonVerbatim: !allClean, footnotes };
}

// ---------------------------------------------------------------- assemble

const LEADING_BLANK_LINES = /^(?:[ \t]*(?:\r\n|\r|\n))+/;
// Both look only at the end of the text: a pattern anchored at the end is
// tried from every position of a whole document's text.
const isBlankChar = (code: number) => code === 32 || code === 9 || code === 13 || code === 10;
function trimEndBlank(s: string): string {
  let end = s.length;
  while (end > 0 && isBlankChar(s.charCodeAt(end - 1))) end--;
  return end === s.length ? s : s.slice(0, end);
}
const endsWithBreak = (s: string) => s.endsWith("\n") || s.endsWith("\r");

/**
 * Text written in pieces and joined once at the end, so that trimming its
 * end or looking at its last character touches only its last pieces, not
 * the whole document written so far.
 */
class Pieces {
  private readonly parts: string[] = [];

  get empty(): boolean {
    return this.parts.length === 0;
  }

  add(text: string): void {
    if (text) this.parts.push(text);
  }

  trimEnd(): void {
    while (this.parts.length) {
      const last = trimEndBlank(this.parts.pop()!);
      if (last) {
        this.parts.push(last);
        return;
      }
    }
  }

  endsWithBreak(): boolean {
    return this.parts.length > 0 && endsWithBreak(this.parts[this.parts.length - 1]);
  }

  text(): string {
    return this.parts.join("");
  }
}

const CONTINUATION = /^(?: {2,}|\t)[ \t]*\S/;
const BLANK_LINE = /^[ \t]*(?:\r\n|\r|\n)?$/;

/** Removes footnote definitions that a chunk wrote again, with their continuation lines. */
function withoutRegenerated(text: string, regenerated: ReadonlySet<string>): string {
  if (!regenerated.size || !text.includes("[^")) return text;
  const lines = text.split(/(?<=\n)/);
  const out: string[] = [];
  for (let i = 0; i < lines.length; i++) {
    const m = /^ {0,3}\[\^([^\]^]+)\]:/.exec(lines[i]);
    if (m && regenerated.has(m[1].toLowerCase())) {
      while (i + 1 < lines.length && (CONTINUATION.test(lines[i + 1]) || BLANK_LINE.test(lines[i + 1]))) i++;
      continue;
    }
    out.push(lines[i]);
  }
  return out.join("");
}

export function assembleFidelity(
  plan: FidelityPlan,
  snapshot: FidelitySnapshot,
  context: EditorContext,
  options: WriteOptions = {},
): { ok: true; markdown: string } | GiveWay {
  const { raw, eol, segments } = snapshot;
  if (plan.allClean) return { ok: true, markdown: raw };
  const schema = (plan.ops.find((op) => op.op === "chunk") as { nodes: Node[] } | undefined)?.nodes[0]?.type.schema;
  const footnotes = footnotePlacement(plan, snapshot, context, options);
  if (footnotes && !footnotes.ok) return footnotes;
  const chunkOptions = footnotes ? { ...options, footnoteDefinitions: false } : options;
  const chunkText = new Map<PlanOp, string>();
  const regenerated = new Set<string>();
  for (const op of plan.ops) {
    if (op.op !== "chunk") continue;
    const doc = schema!.topNodeType.create(null, op.nodes);
    const result = writeNormalised(doc, chunkOptions, context);
    if (result.issues.length) return fail("chunk-degraded");
    result.definitions.forEach((d) => regenerated.add(d));
    let text = trimBlankEdges(result.markdown);
    if (eol === "\r\n") text = text.replace(/\r?\n/g, "\r\n");
    chunkText.set(op, text);
  }
  // The byte-order mark belongs to the file, not to its first block: it is
  // written once at the start, wherever the first loaded block ends up.
  const bom = raw.charCodeAt(0) === 0xfeff ? "\uFEFF" : "";
  const done = (markdown: string) => ({ ok: true as const, markdown: bom + markdown });
  const buffer = new Pieces();
  let cursor = bom.length;
  let separate = false;
  const endsWithBreaks = () => {
    buffer.trimEnd();
    buffer.add(eol + eol);
  };
  const emit = (text: string) => {
    if (separate) {
      text = text.replace(LEADING_BLANK_LINES, "");
      if (!text) return;
      if (!buffer.empty) {
        buffer.trimEnd();
        buffer.add(eol + eol);
      }
      separate = false;
    }
    buffer.add(text);
  };
  const copyTo = (p: number) => {
    if (p > cursor) emit(withoutRegenerated(raw.slice(cursor, p), regenerated));
    cursor = Math.max(cursor, p);
  };
  /** Writes a segment kept as loaded (a footnote definition placed as the document's notes ask). */
  const keep = (index: number) => {
    const seg = segments[index];
    const placed = footnotes?.text.get(index);
    if (placed !== undefined) {
      copyTo(seg.rawFrom);
      cursor = seg.rawTo;
      if (placed === null) {
        // A definition dropped between blocks leaves one blank line; in a run of definitions, none.
        if (LEADING_BLANK_LINES.test(raw.slice(cursor)) || !raw.slice(cursor).trim()) separate = true;
      } else emit(placed);
      if (index === footnotes!.last && footnotes!.added) {
        if (separate) emit(footnotes!.added);
        else buffer.add((!buffer.empty && !buffer.endsWithBreak() ? eol : "") + footnotes!.added);
      }
      return;
    }
    if (seg.kind === "anchor" && seg.identifier && regenerated.has(seg.identifier)) {
      copyTo(seg.rawFrom);
      cursor = seg.rawTo;
      separate = true;
      return;
    }
    copyTo(seg.rawFrom);
    emit(raw.slice(seg.rawFrom, seg.rawTo));
    cursor = seg.rawTo;
  };
  for (const op of plan.ops) {
    if (op.op === "drop") {
      copyTo(segments[op.segment].rawFrom);
      cursor = segments[op.segment].rawTo;
      separate = true;
    } else if (op.op === "chunk") {
      const text = chunkText.get(op)!;
      // An empty run in place of nothing (the empty document's paragraph) changes nothing.
      if (!text && !op.consume) continue;
      if (op.consume) {
        copyTo(op.consume.from);
        cursor = op.consume.to;
      } else {
        copyTo(cursor);
        if (text && !buffer.empty && !separate) endsWithBreaks();
      }
      if (text) emit(text);
      separate = true;
    } else if (op.op === "run") {
      let index = op.from;
      // Once a segment is written, the rest of a run of plain segments is
      // the loaded text from there to its end, written in one piece.
      while (index <= op.to && (separate || footnotes || regenerated.size)) keep(index++);
      if (index <= op.to) {
        buffer.add(raw.slice(cursor, segments[op.to].rawTo));
        cursor = segments[op.to].rawTo;
      }
    } else keep(op.segment);
  }
  if (separate) {
    const rest = withoutRegenerated(raw.slice(cursor), regenerated).replace(LEADING_BLANK_LINES, "");
    buffer.trimEnd();
    if (!rest) return done(buffer.text() + eol);
    if (buffer.empty) return done(rest);
    return done(buffer.text() + eol + eol + rest + (endsWithBreak(rest) ? "" : eol));
  }
  copyTo(raw.length);
  return done(buffer.text());
}

interface FootnotePlacement {
  ok: true;
  /** Per footnote definition segment: its text to write (the raw text when unchanged), or null to leave it out. */
  text: Map<number, string | null>;
  /** The last footnote definition segment, after which definitions without one are written. */
  last: number;
  added: string;
}

const footnoteAnchors = new WeakMap<FidelitySnapshot, number[]>();

/** The footnote definition segments of a snapshot, found once. */
function footnoteAnchorsOf(snapshot: FidelitySnapshot): number[] {
  let anchors = footnoteAnchors.get(snapshot);
  if (!anchors) {
    anchors = snapshot.segments.flatMap((seg, index) =>
      seg.kind === "anchor" && seg.astType === "footnoteDefinition" ? [index] : [],
    );
    footnoteAnchors.set(snapshot, anchors);
  }
  return anchors;
}

const DEFINITION_LABEL = /^( {0,3}\[\^)([^\]^]+)(\]:)/;

/**
 * Where the footnote definitions go when the file has some: each stays where
 * it stands, byte for byte while its label and note are unchanged; a note
 * renumbered takes the text of the definition that held it, under its new
 * label; a changed note is written anew in its place; a definition whose
 * references are all gone is left out; a new one follows the last definition.
 */
function footnotePlacement(
  plan: FidelityPlan,
  snapshot: FidelitySnapshot,
  context: EditorContext,
  options: WriteOptions,
): FootnotePlacement | GiveWay | null {
  const { raw, eol, segments } = snapshot;
  const current = plan.footnotes;
  if (!current) return null;
  const anchors = footnoteAnchorsOf(snapshot);
  if (!anchors.length) return null;
  const loaded = snapshot.footnoteLabels ?? new Set<string>();
  const rawOf = (seg: FidelitySegment) => raw.slice(seg.rawFrom, seg.rawTo);
  const withEol = (text: string) => (endsWithBreak(text) ? text : text + eol);
  const byNote = new Map<string, FidelitySegment>();
  for (const index of anchors) {
    const seg = segments[index];
    if (seg.note !== undefined && !byNote.has(seg.note)) byNote.set(seg.note, seg);
  }
  let failed: string | null = null;
  const written = (ref: { node: Node }): string => {
    const schema = ref.node.type.schema;
    const doc = schema.topNodeType.create(null, schema.nodes.paragraph.create(null, ref.node));
    const result = writeNormalised(doc, options, context);
    if (result.issues.length) failed = "chunk-degraded";
    const text = trimBlankEdges(result.markdown).split(/\n\n/).slice(1).join("\n\n");
    return eol === "\r\n" ? text.replace(/\r?\n/g, "\r\n") : text;
  };
  // A note the file already holds keeps that definition's text, under the reference's label.
  const definition = (ref: { id: string; note: string; node: Node }) => {
    const source = byNote.get(ref.note);
    return withEol(
      source ? rawOf(source).replace(DEFINITION_LABEL, (_m, a: string, _l, b: string) => a + ref.id + b) : written(ref),
    );
  };
  const placed = new Set<string>();
  const text = new Map<number, string | null>();
  for (const index of anchors) {
    const seg = segments[index];
    const label = seg.identifier ?? "";
    const ref = current.get(label);
    if (!ref) {
      text.set(index, loaded.has(label) ? null : rawOf(seg));
      continue;
    }
    if (ref.note === seg.note) text.set(index, rawOf(seg));
    else text.set(index, placed.has(label) ? null : definition(ref));
    placed.add(label);
  }
  const added = [...current].filter(([label]) => !placed.has(label)).map(([, ref]) => definition(ref));
  if (failed) return fail(failed);
  return { ok: true, text, last: anchors[anchors.length - 1], added: added.join("") };
}

/** Plans and assembles; the reason when it gives way. */
export function writeWithFidelity(
  doc: Node,
  snapshot: FidelitySnapshot,
  context: EditorContext,
  options: WriteOptions = {},
): { ok: true; markdown: string } | GiveWay {
  counters.assembliesAttempted++;
  let result: { ok: true; markdown: string } | GiveWay;
  try {
    const plan = planInRuns(doc, snapshot) ?? planFidelity(doc, snapshot);
    result = "ops" in plan ? assembleFidelity(plan, snapshot, context, options) : plan;
  } catch (error) {
    log.warn("保真装配异常，回退全量规范化序列化:", error);
    result = fail("assembly-threw");
  }
  if (result.ok) counters.assembled++;
  else count(counters.giveWays, result.reason, "装配");
  return result;
}
