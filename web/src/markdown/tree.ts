// Markdown text to syntax tree: one frozen processor per plugin list, the
// same steps in the worker and on the main thread.

import { unified, type Processor } from "unified";
import remarkParse from "remark-parse";
import remarkStringify from "remark-stringify";
import remarkGfm from "remark-gfm";
import type { Root } from "mdast";
import type { SyntaxPlugin } from "./types";

interface TreeFile {
  data: { joiner?: string | null };
}

/** Removes the reader's inserted joiner from every string field of every node. */
export function stripJoiner(tree: Root, joiner: string | null | undefined): void {
  if (!joiner) return;
  const clean = (value: unknown): unknown => {
    if (typeof value === "string") return value.includes(joiner) ? value.split(joiner).join("") : value;
    if (Array.isArray(value)) return value.map(clean);
    if (value && typeof value === "object") {
      const record = value as Record<string, unknown>;
      for (const key of Object.keys(record)) {
        if (key === "type" || key === "position") continue;
        record[key] = clean(record[key]);
      }
      return record;
    }
    return value;
  };
  clean(tree);
}

function joinerStripper() {
  return (tree: Root, file: TreeFile) => stripJoiner(tree, file.data.joiner);
}

const processors = new WeakMap<readonly SyntaxPlugin[], Processor>();

export function processorFor(plugins: readonly SyntaxPlugin[]): Processor {
  let processor = processors.get(plugins);
  if (!processor) {
    let p = unified()
      .use(remarkParse)
      .use(remarkStringify)
      .use(remarkGfm)
      .use(joinerStripper as never);
    for (const plugin of plugins) p = p.use(plugin) as never;
    processor = p.freeze() as unknown as Processor;
    processors.set(plugins, processor);
  }
  return processor;
}

/** Parses preprocessed text and runs the syntax plugins; `time` is told how long each of the two took. */
export function buildTree(
  text: string,
  joiner: string | null,
  plugins: readonly SyntaxPlugin[],
  time?: (stage: "parse" | "transform", ms: number) => void,
): Root {
  const processor = processorFor(plugins);
  const started = performance.now();
  const tree = processor.parse(text) as Root;
  const parsed = performance.now();
  const done = processor.runSync(tree, { data: { joiner }, value: text } as never) as Root;
  time?.("parse", parsed - started);
  time?.("transform", performance.now() - parsed);
  return done;
}

/** The syntax tree of preprocessed text as the parser reads it, before any transform. */
export function parseOnly(text: string, plugins: readonly SyntaxPlugin[]): Root {
  return processorFor(plugins).parse(text) as Root;
}

interface Point {
  line: number;
  column: number;
  offset?: number;
}

/**
 * Moves every position of a tree read from a part of a text that begins at
 * the start of a line, `lines` lines and `offset` characters into the text,
 * to where it stands in the whole text.
 */
export function shiftPositions(node: unknown, lines: number, offset: number): void {
  const moved = new Set<Point>();
  const move = (point: Point | undefined) => {
    if (!point || moved.has(point)) return;
    moved.add(point);
    point.line += lines;
    if (point.offset !== undefined) point.offset += offset;
  };
  const walk = (n: { position?: { start?: Point; end?: Point }; children?: unknown[] }) => {
    move(n.position?.start);
    move(n.position?.end);
    if (Array.isArray(n.children)) for (const kid of n.children) walk(kid as typeof n);
  };
  walk(node as Parameters<typeof walk>[0]);
}

/**
 * `buildTree` of a text read in parts: each part from a cut (an offset at the
 * start of a line where no block of the text before it goes on, see
 * `previewCut`) is read by `readPart` (another thread) while the first part
 * is read here; the parts' trees are joined, their positions moved to where
 * they stand, and the transforms run on the whole tree. The tree is the one
 * `buildTree` makes of the whole text. A part `readPart` fails to read, or
 * has not read within `waitMs` of the first part's read, is read here.
 */
export async function buildTreeInParts(
  text: string,
  joiner: string | null,
  plugins: readonly SyntaxPlugin[],
  cuts: readonly number[],
  readPart: (part: string) => Promise<Root>,
  time?: (stage: "parse" | "transform" | "parseParts", ms: number) => void,
  waitMs?: number,
): Promise<Root> {
  const processor = processorFor(plugins);
  const bounds = [0, ...cuts, text.length];
  const started = performance.now();
  const rest = bounds.slice(1, -1).map((from, i) => {
    const part = text.slice(from, bounds[i + 2]);
    return readPart(part).catch(() => parseOnly(part, plugins));
  });
  const tree = processor.parse(text.slice(0, bounds[1])) as Root;
  const parsed = performance.now();
  let line = lineCount(text, 0, bounds[1]);
  // A helper that is far slower than this thread (or stuck) holds the read no longer than this.
  const wait = waitMs ?? Math.max(PART_WAIT_MIN_MS, PART_WAIT_FACTOR * (parsed - started));
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<null>((resolve) => (timer = setTimeout(() => resolve(null), wait)));
  for (const [i, pending] of rest.entries()) {
    const from = bounds[i + 1];
    const part = (await Promise.race([pending, late])) ?? parseOnly(text.slice(from, bounds[i + 2]), plugins);
    shiftPositions(part, line, from);
    for (const child of part.children) tree.children.push(child);
    if (part.position) tree.position = { start: tree.position!.start, end: part.position.end };
    line += lineCount(text, from, bounds[i + 2]);
  }
  clearTimeout(timer);
  const joined = performance.now();
  const done = processor.runSync(tree, { data: { joiner }, value: text } as never) as Root;
  time?.("parse", parsed - started);
  time?.("parseParts", joined - parsed);
  time?.("transform", performance.now() - joined);
  return done;
}

/** The longest a part read elsewhere is waited for: a few times the first part's read, and at least this long. */
const PART_WAIT_FACTOR = 4;
const PART_WAIT_MIN_MS = 1000;

/** Line breaks in text[from, to). */
function lineCount(text: string, from: number, to: number): number {
  let n = 0;
  for (let at = text.indexOf("\n", from); at !== -1 && at < to; at = text.indexOf("\n", at + 1)) n++;
  return n;
}
