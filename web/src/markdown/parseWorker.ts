// Module worker that preprocesses Markdown and builds its syntax trees off the
// page's main thread.

import { parseInWorker } from "./workerParse";
import { createWorkerHandler, warmWhenIdle } from "./workerHost";
import type { ParseRequestMessage, WorkerAnswer } from "./workerProtocol";
import { WARM_UP_TEXT } from "./warmUpText";

const scope = self as unknown as {
  postMessage(message: WorkerAnswer): void;
  onmessage: ((event: MessageEvent<ParseRequestMessage>) => void) | null;
};

/** Warm-up parses of a short text, after this long with no request. */
const WARM_UP_STEPS = 40;
const WARM_UP_IDLE_MS = 500;

const handle = createWorkerHandler(scope, parseInWorker);
const warm = warmWhenIdle(
  () => void parseInWorker(WARM_UP_TEXT, null, true),
  WARM_UP_STEPS,
  WARM_UP_IDLE_MS,
  // A worker started to replace another takes over once it is warm.
  () => scope.postMessage({ type: "WORKER_WARM" }),
);
scope.onmessage = (event) => {
  warm.busy();
  void handle(event.data);
};
scope.postMessage({ type: "WORKER_READY" });
