// The page's client of the language-detection worker: one module worker,
// made on first use; each request waits at most 5,000 ms for its reply.
// Replies come in the order of the requests, so a request that timed out
// still takes its own (late) reply off the queue.

export interface DetectRequest {
  content: string;
}

export type DetectReply = { success: true; language: string; confidence: number } | { success: false; error: string };

export const DETECT_TIMEOUT_MS = 5000;

type WorkerLike = Pick<Worker, "postMessage" | "terminate"> & {
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
};

interface Pending {
  resolve(language: string): void;
  reject(error: Error): void;
  settled: boolean;
  timer: ReturnType<typeof setTimeout>;
}

export function createDetector(makeWorker: () => WorkerLike, timeoutMs = DETECT_TIMEOUT_MS) {
  let worker: WorkerLike | null = null;
  let queue: Pending[] = [];

  const failAll = (error: Error) => {
    for (const p of queue) settle(p, () => p.reject(error));
    queue = [];
  };
  const settle = (p: Pending, run: () => void) => {
    if (p.settled) return;
    p.settled = true;
    clearTimeout(p.timer);
    run();
  };
  const ensure = (): WorkerLike => {
    if (worker) return worker;
    const made = makeWorker();
    made.onmessage = (event: MessageEvent<DetectReply>) => {
      const p = queue.shift();
      if (!p) return;
      const reply = event.data;
      if (reply && reply.success && typeof reply.language === "string") settle(p, () => p.resolve(reply.language));
      else settle(p, () => p.reject(new Error((reply && !reply.success && reply.error) || "检测失败")));
    };
    made.onerror = (event) => {
      const message = event.message || "检测失败";
      failAll(new Error(message));
      made.terminate();
      if (worker === made) worker = null;
    };
    worker = made;
    return made;
  };

  return {
    detect(content: string): Promise<string> {
      return new Promise<string>((resolve, reject) => {
        let target: WorkerLike;
        try {
          target = ensure();
        } catch (error) {
          reject(error instanceof Error ? error : new Error(String(error)));
          return;
        }
        const pending: Pending = {
          resolve,
          reject,
          settled: false,
          timer: setTimeout(() => settle(pending, () => reject(new Error("语言检测超时"))), timeoutMs),
        };
        queue.push(pending);
        target.postMessage({ content } satisfies DetectRequest);
      });
    },
    terminate(): void {
      failAll(new Error("检测失败"));
      worker?.terminate();
      worker = null;
    },
  };
}

let pageDetector: ReturnType<typeof createDetector> | null = null;

/** Detects the language of a text in the page's worker. */
export function detectLanguage(content: string): Promise<string> {
  pageDetector ??= createDetector(() => new Worker(new URL("./detectWorker.ts", import.meta.url), { type: "module" }));
  return pageDetector.detect(content);
}
