// The page's side of the parse worker: one client per page, requests by id,
// identical texts sharing one request, a small tree cache, cancellation of
// requests nobody waits for, and an idle shutdown. A tree arrives in parts of
// bounded size, and the parts are read once they are all in, a few a task:
// the engine hands the page the worker's messages queued at once in one go,
// so reading each as it came held the page for all of them.

import type { Root } from "mdast";
import { nextTask } from "../base/paint";
import {
  isRoot,
  receivedPart,
  shellOf,
  type ParseRequestMessage,
  type PostedTreePart,
  type TreePart,
  type WorkerAnswer,
  type WorkerTree,
} from "./workerProtocol";

export class ParseAbortError extends Error {
  constructor() {
    super("ParserWorker: parse aborted");
    this.name = "ParseAbortError";
  }
}

export const WORKER_TERMINATED = "Worker terminated before response";
export const IDLE_MS = 300_000;
/**
 * A worker that built the tree of a text this long keeps a heap to match
 * (hundreds of MB for a 1 MB text) until it ends, so it is replaced once it
 * has been idle for `RECYCLE_MS`.
 */
export const RECYCLE_CHARS = 256 * 1024;
export const RECYCLE_MS = 3_000;
/**
 * The replacement of a recycled worker takes over once it says it is warm,
 * or after this long at the latest (the old worker's heap is not kept on
 * for a replacement that never says so).
 */
export const SUCCESSOR_WAIT_MS = 10_000;
const CACHE_SIZE = 4;
/**
 * Trees of longer texts are not kept: a large tree is tens of megabytes the
 * page would hold for as long as the worker lives, to spare a parse that runs
 * off the page's thread anyway.
 */
export const CACHE_MAX_CHARS = 256 * 1024;

/** What the client needs of a worker (a real module worker or a test double). */
export interface WorkerLike {
  postMessage(message: ParseRequestMessage): void;
  terminate(): void;
  onmessage: ((event: { data: WorkerAnswer }) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export type WorkerFactory = () => WorkerLike;

interface Waiter {
  resolve: (result: WorkerTree) => void;
  reject: (error: unknown) => void;
  cleanup: () => void;
  /** Given the tree of the text's first part when the worker sends one ahead. */
  preview?: (tree: Root) => void;
}

interface Request {
  id: string;
  sentAt: number;
  key: string;
  waiters: Set<Waiter>;
  /** The parts received so far, as posted: read (`receivedPart`) only once the answer is complete. */
  parts: (TreePart | PostedTreePart)[];
}

export interface Timers {
  setTimeout(f: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const defaultTimers: Timers = {
  setTimeout: (f, ms) => globalThis.setTimeout(f, ms),
  clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
};

const keyOf = (markdown: string, joiner: string | null | undefined, preprocess: boolean) =>
  (preprocess ? "P" : "T") + (joiner ?? "") + "\u0000" + markdown;

/** One slice of copying stays under a frame. */
const COPY_SLICE_MS = 8;
const clock = () => (typeof performance !== "undefined" ? performance.now() : Date.now());

/**
 * A deep copy of a worker tree made a few top-level children at a time,
 * yielding to the page between slices: copying a large tree at once would
 * hold the page as long as receiving it in one message did.
 */
export async function copyInSlices(source: WorkerTree): Promise<WorkerTree> {
  const children = source.tree.children;
  const tree = structuredClone(shellOf(source.tree)) as Root;
  let sliceStart = clock();
  for (const child of children) {
    if (clock() - sliceStart > COPY_SLICE_MS) {
      await new Promise<void>((resolve) => globalThis.setTimeout(resolve, 0));
      sliceStart = clock();
    }
    tree.children.push(structuredClone(child));
  }
  // A copy was not built by the worker: it carries none of the answer's timings.
  const { workerMs: _built, waitMs: _waited, handoverMs: _handed, stages: _stages, ...rest } = source;
  return { ...rest, tree };
}

/** Applies received parts to the root in the order they were sent. */
function assemble(root: Root, parts: readonly TreePart[]): Root {
  root.children = [];
  for (const part of parts) {
    let target = root as { children?: unknown[] };
    for (const index of part.path) {
      const next = target.children?.[index] as { children?: unknown[] } | undefined;
      if (!next || !Array.isArray(next.children)) throw new Error("ParserWorker: tree part does not fit the tree");
      target = next;
    }
    if (!Array.isArray(target.children)) throw new Error("ParserWorker: tree part does not fit the tree");
    for (const node of part.nodes) target.children.push(node);
  }
  return root;
}

export class ParserWorker {
  private worker: WorkerLike | null = null;
  private readonly pending = new Map<string, Request>();
  private readonly inflight = new Map<string, Request>();
  private readonly astCache = new Map<string, WorkerTree>();
  private idleTimer: unknown = null;
  /** A long text was parsed since the worker started. */
  private heavy = false;
  /**
   * The worker started to replace a recycled one: it warms up while the old
   * one, still warm, answers what comes meanwhile, and takes over once it is
   * warm and the old one is idle.
   */
  private successor: { worker: WorkerLike; warm: boolean; timer: unknown } | null = null;
  private counter = 0;
  private creationFailure: unknown = null;

  constructor(
    private readonly factory: WorkerFactory | null,
    private readonly timers: Timers = defaultTimers,
    private readonly now: () => number = Date.now,
    private readonly idleMs = IDLE_MS,
    /** Start the replacement of a worker that was recycled at once, so the next parse finds it loaded. */
    private readonly keepWarm = false,
  ) {}

  /** Whether a request waits for its answer. */
  get busy(): boolean {
    return this.pending.size > 0;
  }

  /** Whether a parse can be tried on the worker at all. */
  get usable(): boolean {
    return this.factory !== null && this.creationFailure === null;
  }

  /** The tree of preprocessed text; the first caller of a fresh answer gets it read-only, everyone else a copy. */
  async parse(markdown: string, signal?: AbortSignal, joiner: string | null = null): Promise<Root> {
    return (await this.parsePrepared(markdown, signal, joiner)).tree;
  }

  /** The same as `parse`, with what the worker says of the tree (`ready`). */
  parsePrepared(markdown: string, signal?: AbortSignal, joiner: string | null = null): Promise<WorkerTree> {
    return this.request(markdown, joiner, false, signal);
  }

  /**
   * The tree of a file's own text, preprocessed in the worker, with the
   * preprocessed text; `preview` is given the tree of a long text's first
   * part ahead of it (read-only, for showing only).
   */
  async parseSource(
    markdown: string,
    signal?: AbortSignal,
    preview?: (tree: Root) => void,
  ): Promise<WorkerTree & { text: string }> {
    const result = await this.request(markdown, null, true, signal, preview);
    if (typeof result.text !== "string") throw new Error("ParserWorker: answer lacks the preprocessed text");
    return { ...result, text: result.text, joiner: result.joiner ?? null };
  }

  private request(
    markdown: string,
    joiner: string | null,
    preprocess: boolean,
    signal?: AbortSignal,
    preview?: (tree: Root) => void,
  ): Promise<WorkerTree> {
    if (signal?.aborted) return Promise.reject(new ParseAbortError());
    const key = keyOf(markdown, joiner, preprocess);
    const cached = this.astCache.get(key);
    if (cached) return this.copyFor(cached, signal);
    let request = this.inflight.get(key);
    if (!request) {
      let worker: WorkerLike;
      try {
        worker = this.obtainWorker();
      } catch (error) {
        return Promise.reject(error);
      }
      request = { id: `parse_${++this.counter}_${this.now()}`, key, waiters: new Set(), parts: [], sentAt: Date.now() };
      this.pending.set(request.id, request);
      this.inflight.set(key, request);
      const payload: ParseRequestMessage["payload"] = preprocess
        ? { markdown, preprocess: true, ...(preview ? { preview: true } : {}) }
        : { markdown, joiner };
      worker.postMessage({ type: "PARSE", id: request.id, payload });
      this.restartIdle();
    }
    const req = request;
    return new Promise<WorkerTree>((resolve, reject) => {
      const waiter: Waiter = { resolve, reject, cleanup: () => {}, preview };
      if (signal) {
        const onAbort = () => {
          req.waiters.delete(waiter);
          reject(new ParseAbortError());
          if (req.waiters.size === 0) this.cancel(req);
        };
        signal.addEventListener("abort", onAbort, { once: true });
        waiter.cleanup = () => signal.removeEventListener("abort", onAbort);
      }
      req.waiters.add(waiter);
    });
  }

  private async copyFor(cached: WorkerTree, signal?: AbortSignal): Promise<WorkerTree> {
    const copy = await copyInSlices(cached);
    if (signal?.aborted) throw new ParseAbortError();
    return copy;
  }

  /** Ends the worker; whatever waits on it fails. */
  terminate(): void {
    const error = new Error(WORKER_TERMINATED);
    for (const request of this.pending.values()) this.settle(request, (w) => w.reject(error));
    this.pending.clear();
    this.inflight.clear();
    this.astCache.clear();
    if (this.idleTimer !== null) this.timers.clearTimeout(this.idleTimer);
    this.idleTimer = null;
    this.worker?.terminate();
    this.worker = null;
    this.heavy = false;
    this.dropSuccessor();
  }

  private obtainWorker(): WorkerLike {
    if (this.worker) return this.worker;
    // A replacement already started serves, warm or not: it is further on than a new one.
    if (this.successor) return this.adopt(this.takeSuccessor());
    if (this.creationFailure) throw this.creationFailure;
    if (!this.factory) throw new Error("ParserWorker: 未配置 Worker 入口（见 configureParserWorker）");
    try {
      return this.adopt(this.factory());
    } catch (error) {
      this.creationFailure = error;
      throw error;
    }
  }

  private adopt(worker: WorkerLike): WorkerLike {
    worker.onmessage = (event) => this.onAnswer(event.data);
    worker.onerror = (event) => this.onWorkerError(event);
    this.worker = worker;
    return worker;
  }

  private cancel(request: Request): void {
    this.pending.delete(request.id);
    if (this.inflight.get(request.key) === request) this.inflight.delete(request.key);
    this.worker?.postMessage({ type: "CANCEL", id: request.id, payload: { markdown: "" } });
    this.restartIdle();
  }

  private settle(request: Request, f: (waiter: Waiter) => void): void {
    for (const waiter of request.waiters) {
      waiter.cleanup();
      f(waiter);
    }
    request.waiters.clear();
  }

  private onAnswer(answer: WorkerAnswer): void {
    if (answer.type === "WORKER_READY" || answer.type === "WORKER_WARM") return;
    const request = this.pending.get(answer.id);
    if (!request) return;
    if (answer.type === "PARSE_PART") {
      request.parts.push(answer.payload);
      return;
    }
    if (answer.type === "PARSE_PREVIEW") {
      const shown = [...request.waiters].filter((w) => w.preview);
      if (shown.length === 0) return;
      try {
        const tree = JSON.parse(answer.payload) as Root;
        for (const waiter of shown) waiter.preview!(tree);
      } catch {
        // A preview that cannot be shown is left out: the whole tree follows.
      }
      return;
    }
    if (answer.type === "PARSE_RESULT" && request.parts.length > 0) {
      void this.readParts(request).then((failure) => {
        // Cancelled, or the worker ended or failed, while the parts were read: nobody is left to answer.
        if (this.pending.get(request.id) === request) this.finish(request, answer, failure);
      });
      return;
    }
    this.finish(request, answer, null);
  }

  /**
   * Reads the request's posted parts in place, in slices of about
   * `COPY_SLICE_MS` with a task between them; stops early once the request
   * is no longer pending. Answers what failed to read, if anything.
   */
  private async readParts(request: Request): Promise<Error | null> {
    let sliceStart = clock();
    for (let i = 0; i < request.parts.length; i++) {
      if (clock() - sliceStart > COPY_SLICE_MS) {
        await nextTask();
        if (this.pending.get(request.id) !== request) return null;
        sliceStart = clock();
      }
      try {
        request.parts[i] = receivedPart(request.parts[i]);
      } catch (e) {
        return e instanceof Error ? e : new Error(String(e));
      }
    }
    return null;
  }

  private finish(request: Request, answer: WorkerAnswer, failure: Error | null): void {
    this.pending.delete(request.id);
    if (this.inflight.get(request.key) === request) this.inflight.delete(request.key);
    let error: Error | null = null;
    let result: WorkerTree | null = null;
    if (failure) {
      // A part that could not be read fails the answer.
      error = failure;
    } else if (answer.type === "PARSE_RESULT" && isRoot(answer.payload)) {
      try {
        const parts = answer.parts ?? 0;
        if (parts !== request.parts.length) throw new Error("ParserWorker: tree parts are missing");
        const tree = parts > 0 ? assemble(answer.payload, request.parts as TreePart[]) : answer.payload;
        result = { tree, text: answer.text, joiner: answer.joiner };
        if (answer.ready) result.ready = true;
        if (answer.workerMs !== undefined) result.workerMs = answer.workerMs;
        if (answer.stages) result.stages = answer.stages;
        if (answer.postedAt !== undefined && answer.workerMs !== undefined) {
          // Where the time went besides the build: waiting for the worker, and the answer's way to the page.
          result.waitMs = answer.postedAt - answer.workerMs - request.sentAt;
          result.handoverMs = Date.now() - answer.postedAt;
        }
        if (answer.style) result.style = answer.style;
      } catch (e) {
        error = e instanceof Error ? e : new Error(String(e));
      }
    } else if (answer.type === "PARSE_ERROR") {
      error = new Error(String(answer.payload));
    } else {
      error = new Error("ParserWorker: payload is not a Remark AST");
    }
    request.parts = [];
    if (request.key.length >= RECYCLE_CHARS) this.heavy = true;
    this.successorTakesOver();
    if (result) {
      const delivered = result;
      // The first waiter shares the delivered tree with the cache and must
      // treat it as read-only (the page's conversion does); later waiters and
      // cache hits get copies, made in slices.
      if (request.key.length <= CACHE_MAX_CHARS) {
        this.astCache.set(request.key, delivered);
        while (this.astCache.size > CACHE_SIZE) this.astCache.delete(this.astCache.keys().next().value!);
      }
      let first = true;
      this.settle(request, (w) => {
        if (first) w.resolve(delivered);
        else copyInSlices(delivered).then(w.resolve, w.reject);
        first = false;
      });
    } else {
      const failure = error!;
      this.settle(request, (w) => w.reject(failure));
    }
    this.restartIdle();
  }

  private onWorkerError(event: unknown): void {
    for (const request of this.pending.values()) this.settle(request, (w) => w.reject(event));
    this.pending.clear();
    this.inflight.clear();
    this.worker?.terminate();
    this.worker = null;
    this.heavy = false;
    if (this.idleTimer !== null) this.timers.clearTimeout(this.idleTimer);
    this.idleTimer = null;
  }

  private restartIdle(): void {
    if (this.idleTimer !== null) this.timers.clearTimeout(this.idleTimer);
    const recycle = this.heavy && this.pending.size === 0;
    this.idleTimer = this.timers.setTimeout(
      () => {
        this.idleTimer = null;
        if (!recycle) this.terminate();
        else if (this.pending.size > 0) this.restartIdle();
        else this.recycle();
      },
      recycle ? RECYCLE_MS : this.idleMs,
    );
  }

  /**
   * Ends an idle worker with a large heap; its kept trees stay on the page.
   * Kept warm, it goes once its replacement has warmed up: a parse meanwhile
   * runs on it, not on a worker whose code is not yet compiled.
   */
  private recycle(): void {
    if (!this.keepWarm || !this.factory) return this.recycleNow();
    if (this.successor) return this.successorTakesOver();
    let worker: WorkerLike;
    try {
      worker = this.factory();
    } catch {
      // No replacement: the old worker goes, and the next parse reports the failure.
      return this.recycleNow();
    }
    const successor = { worker, warm: false, timer: null as unknown };
    const warmed = () => {
      if (this.successor !== successor || successor.warm) return;
      successor.warm = true;
      this.successorTakesOver();
    };
    worker.onmessage = (event) => {
      if (event.data.type === "WORKER_WARM") warmed();
    };
    worker.onerror = () => {
      if (this.successor !== successor) return;
      this.dropSuccessor();
      // The old worker goes as it would have without a replacement.
      if (this.pending.size === 0) this.recycleNow();
    };
    successor.timer = this.timers.setTimeout(warmed, SUCCESSOR_WAIT_MS);
    this.successor = successor;
  }

  private recycleNow(): void {
    this.worker?.terminate();
    this.worker = null;
    this.heavy = false;
  }

  /** The replacement, warm, takes the old worker's place once nothing waits on the old one. */
  private successorTakesOver(): void {
    if (!this.successor?.warm || this.pending.size > 0) return;
    this.worker?.terminate();
    this.worker = null;
    this.adopt(this.takeSuccessor());
    this.heavy = false;
    this.restartIdle();
  }

  private takeSuccessor(): WorkerLike {
    const { worker, timer } = this.successor!;
    this.timers.clearTimeout(timer);
    this.successor = null;
    return worker;
  }

  private dropSuccessor(): void {
    if (this.successor) this.takeSuccessor().terminate();
  }
}
