// The worker's side of the parse protocol: answers parse requests with the
// tree in parts of bounded size, and drops requests cancelled meanwhile.

import type { Root } from "mdast";
import {
  childrenOf,
  isRoot,
  PART_NODES,
  postedPart,
  shellOf,
  type ParseRequestMessage,
  type TreePart,
  type WorkerAnswer,
  type WorkerTree,
} from "./workerProtocol";

export interface WorkerScope {
  postMessage(message: WorkerAnswer): void;
}

function countNodes(node: unknown): number {
  let n = 1;
  const kids = childrenOf(node);
  if (kids) for (const kid of kids) n += countNodes(kid);
  return n;
}

/**
 * Splits a tree into parts of at most about `budget` nodes: consecutive
 * children in batches, and a child too large for one part sent as an empty
 * shell followed by its own children's parts. Applying the parts in order to
 * the childless root rebuilds the tree.
 */
export function splitTree(tree: Root, budget = PART_NODES): { root: Root; parts: TreePart[] } {
  const parts: TreePart[] = [];
  const emit = (kids: unknown[], path: number[]) => {
    let batch: unknown[] = [];
    let size = 0;
    const flush = () => {
      if (batch.length) parts.push({ path, nodes: batch });
      batch = [];
      size = 0;
    };
    kids.forEach((kid, index) => {
      const n = countNodes(kid);
      const grandchildren = childrenOf(kid);
      if (n > budget && grandchildren) {
        if (size + 1 > budget) flush();
        batch.push(shellOf(kid));
        flush();
        emit(grandchildren, [...path, index]);
        return;
      }
      if (size + n > budget) flush();
      batch.push(kid);
      size += n;
    });
    flush();
  };
  emit(tree.children, []);
  return { root: shellOf(tree) as Root, parts };
}

/**
 * The worker's message handling, apart from the global scope so tests can
 * drive it: a cancelled id is never answered, even when the cancel arrives
 * while its parse is still running.
 */
export function createWorkerHandler(
  scope: WorkerScope,
  parse: (
    markdown: string,
    joiner: string | null,
    preprocess: boolean,
    preview?: (tree: Root) => void,
  ) => Root | WorkerTree | Promise<Root | WorkerTree>,
  budget = PART_NODES,
) {
  const cancelled = new Set<string>();
  return async (message: ParseRequestMessage) => {
    if (message.type === "CANCEL") {
      cancelled.add(message.id);
      return;
    }
    if (message.type !== "PARSE") return;
    if (cancelled.delete(message.id)) return;
    let answers: WorkerAnswer[];
    try {
      const started = Date.now();
      const id = message.id;
      // Posted at once: the page shows it while the whole tree is built.
      const preview = (tree: Root) => {
        if (!cancelled.has(id)) scope.postMessage({ type: "PARSE_PREVIEW", id, payload: JSON.stringify(tree) });
      };
      const result = await parse(
        message.payload.markdown,
        message.payload.joiner ?? null,
        message.payload.preprocess === true,
        message.payload.preview === true ? preview : undefined,
      );
      const built: WorkerTree = isRoot(result) ? { tree: result } : (result as WorkerTree);
      const splitStarted = performance.now();
      const { root, parts } = splitTree(built.tree, budget);
      const jsonStarted = performance.now();
      answers = parts.map((part): WorkerAnswer => ({ type: "PARSE_PART", id, payload: postedPart(part) }));
      const stages = { ...built.stages, split: jsonStarted - splitStarted, json: performance.now() - jsonStarted };
      const final: WorkerAnswer = { type: "PARSE_RESULT", id, payload: root, parts: parts.length };
      if (built.text !== undefined) Object.assign(final, { text: built.text, joiner: built.joiner ?? null });
      if (built.ready) Object.assign(final, { ready: true });
      if (built.style) Object.assign(final, { style: built.style });
      Object.assign(final, { workerMs: Date.now() - started, stages });
      answers.push(final);
    } catch (error) {
      answers = [
        { type: "PARSE_ERROR", id: message.id, payload: error instanceof Error ? error.message : String(error) },
      ];
    }
    if (cancelled.delete(message.id)) return;
    const final = answers[answers.length - 1];
    if (final.type === "PARSE_RESULT") final.postedAt = Date.now();
    for (const answer of answers) scope.postMessage(answer);
  };
}

/**
 * Runs `step` up to `steps` times once the worker has been idle for
 * `idleMs`, one step a task, so that the engine has compiled the parser's
 * code before a document's parse needs it (a fresh worker runs it several
 * times slower). Each message postpones the steps still to run until the
 * worker is idle again: a request never waits behind more than one step.
 * `warmed` is told when the steps are done.
 */
export function warmWhenIdle(
  step: () => void,
  steps: number,
  idleMs: number,
  /** Called once the last step has run. */
  warmed?: () => void,
): { busy(): void } {
  let left = steps;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const next = (delay: number) => {
    timer = setTimeout(() => {
      timer = null;
      left--;
      try {
        step();
      } catch {
        // A failing warm-up step only leaves the code less warm.
      }
      if (left > 0) next(0);
      else warmed?.();
    }, delay);
  };
  if (left > 0) next(idleMs);
  return {
    busy() {
      if (timer === null) return;
      clearTimeout(timer);
      next(idleMs);
    },
  };
}
