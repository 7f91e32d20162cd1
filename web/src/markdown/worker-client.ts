// The page's side of the parse worker: one client per page, requests by id,
// identical texts sharing one request, a small tree cache, cancellation of
// requests nobody waits for, and an idle shutdown.

import type { Root } from "mdast";

export class ParseAbortError extends Error {
  constructor() {
    super("ParserWorker: parse aborted");
    this.name = "ParseAbortError";
  }
}

export const WORKER_TERMINATED = "Worker terminated before response";
export const IDLE_MS = 300_000;
const CACHE_SIZE = 4;

export interface ParseRequestMessage {
  type: "PARSE" | "CANCEL";
  id: string;
  payload: { markdown: string; joiner?: string | null };
}

export type WorkerAnswer =
  | { type: "WORKER_READY" }
  | { type: "PARSE_RESULT"; id: string; payload: unknown }
  | { type: "PARSE_ERROR"; id: string; payload: string };

/** What the client needs of a worker (a real module worker or a test double). */
export interface WorkerLike {
  postMessage(message: ParseRequestMessage): void;
  terminate(): void;
  onmessage: ((event: { data: WorkerAnswer }) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export type WorkerFactory = () => WorkerLike;

interface Waiter {
  resolve: (tree: Root) => void;
  reject: (error: unknown) => void;
  cleanup: () => void;
}

interface Request {
  id: string;
  key: string;
  waiters: Set<Waiter>;
}

export interface Timers {
  setTimeout(f: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const defaultTimers: Timers = {
  setTimeout: (f, ms) => globalThis.setTimeout(f, ms),
  clearTimeout: (h) => globalThis.clearTimeout(h as ReturnType<typeof setTimeout>),
};

function isRoot(value: unknown): value is Root {
  return Boolean(value && typeof value === "object" && (value as Root).type === "root" && Array.isArray((value as Root).children));
}

const keyOf = (markdown: string, joiner: string | null | undefined) => (joiner ?? "") + "\u0000" + markdown;

export class ParserWorker {
  private worker: WorkerLike | null = null;
  private readonly pending = new Map<string, Request>();
  private readonly inflight = new Map<string, Request>();
  private readonly astCache = new Map<string, Root>();
  private idleTimer: unknown = null;
  private counter = 0;
  private creationFailure: unknown = null;

  constructor(
    private readonly factory: WorkerFactory | null,
    private readonly timers: Timers = defaultTimers,
    private readonly now: () => number = Date.now,
  ) {}

  /** Whether a parse can be tried on the worker at all. */
  get usable(): boolean {
    return this.factory !== null && this.creationFailure === null;
  }

  /** The tree of a text; the first caller of a fresh answer gets it read-only, everyone else a copy. */
  parse(markdown: string, signal?: AbortSignal, joiner: string | null = null): Promise<Root> {
    if (signal?.aborted) return Promise.reject(new ParseAbortError());
    const key = keyOf(markdown, joiner);
    const cached = this.astCache.get(key);
    if (cached) return Promise.resolve(structuredClone(cached));
    let request = this.inflight.get(key);
    if (!request) {
      let worker: WorkerLike;
      try {
        worker = this.obtainWorker();
      } catch (error) {
        return Promise.reject(error);
      }
      request = { id: `parse_${++this.counter}_${this.now()}`, key, waiters: new Set() };
      this.pending.set(request.id, request);
      this.inflight.set(key, request);
      worker.postMessage({ type: "PARSE", id: request.id, payload: { markdown, joiner } });
      this.restartIdle();
    }
    const req = request;
    return new Promise<Root>((resolve, reject) => {
      const waiter: Waiter = { resolve, reject, cleanup: () => {} };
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
  }

  private obtainWorker(): WorkerLike {
    if (this.worker) return this.worker;
    if (this.creationFailure) throw this.creationFailure;
    if (!this.factory) throw new Error("ParserWorker: 未配置 Worker 入口（见 configureParserWorker）");
    try {
      const worker = this.factory();
      worker.onmessage = (event) => this.onAnswer(event.data);
      worker.onerror = (event) => this.onWorkerError(event);
      this.worker = worker;
      return worker;
    } catch (error) {
      this.creationFailure = error;
      throw error;
    }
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
    if (answer.type === "WORKER_READY") return;
    const request = this.pending.get(answer.id);
    if (!request) return;
    this.pending.delete(answer.id);
    if (this.inflight.get(request.key) === request) this.inflight.delete(request.key);
    if (answer.type === "PARSE_RESULT" && isRoot(answer.payload)) {
      const tree = answer.payload;
      // The first waiter shares the delivered tree with the cache and must
      // treat it as read-only (the page's conversion does); copying a large
      // tree here would hold up the page. Later waiters and hits get copies.
      this.astCache.set(request.key, tree);
      while (this.astCache.size > CACHE_SIZE) this.astCache.delete(this.astCache.keys().next().value!);
      let first = true;
      this.settle(request, (w) => {
        w.resolve(first ? tree : structuredClone(tree));
        first = false;
      });
    } else if (answer.type === "PARSE_ERROR") {
      const error = new Error(String(answer.payload));
      this.settle(request, (w) => w.reject(error));
    } else {
      const error = new Error("ParserWorker: payload is not a Remark AST");
      this.settle(request, (w) => w.reject(error));
    }
    this.restartIdle();
  }

  private onWorkerError(event: unknown): void {
    for (const request of this.pending.values()) this.settle(request, (w) => w.reject(event));
    this.pending.clear();
    this.inflight.clear();
    this.worker?.terminate();
    this.worker = null;
    if (this.idleTimer !== null) this.timers.clearTimeout(this.idleTimer);
    this.idleTimer = null;
  }

  private restartIdle(): void {
    if (this.idleTimer !== null) this.timers.clearTimeout(this.idleTimer);
    this.idleTimer = this.timers.setTimeout(() => {
      this.idleTimer = null;
      this.terminate();
    }, IDLE_MS);
  }
}

// ---------------------------------------------------------------- worker side

export interface WorkerScope {
  postMessage(message: WorkerAnswer): void;
}

/**
 * The worker's message handling, apart from the global scope so tests can
 * drive it: a cancelled id is never answered, even when the cancel arrives
 * while its parse is still running.
 */
export function createWorkerHandler(scope: WorkerScope, parse: (markdown: string, joiner: string | null) => Root | Promise<Root>) {
  const cancelled = new Set<string>();
  return async (message: ParseRequestMessage) => {
    if (message.type === "CANCEL") {
      cancelled.add(message.id);
      return;
    }
    if (message.type !== "PARSE") return;
    if (cancelled.delete(message.id)) return;
    let answer: WorkerAnswer;
    try {
      const tree = await parse(message.payload.markdown, message.payload.joiner ?? null);
      answer = { type: "PARSE_RESULT", id: message.id, payload: tree };
    } catch (error) {
      answer = { type: "PARSE_ERROR", id: message.id, payload: error instanceof Error ? error.message : String(error) };
    }
    if (cancelled.delete(message.id)) return;
    scope.postMessage(answer);
  };
}
