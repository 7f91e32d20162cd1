// Module worker that preprocesses Markdown and builds its syntax trees off the
// page's main thread.

import { parseInWorker } from "./worker-parse";
import { createWorkerHandler, type ParseRequestMessage, type WorkerAnswer } from "./worker-client";

const scope = self as unknown as {
  postMessage(message: WorkerAnswer): void;
  onmessage: ((event: MessageEvent<ParseRequestMessage>) => void) | null;
};

const handle = createWorkerHandler(scope, parseInWorker);
scope.onmessage = (event) => void handle(event.data);
scope.postMessage({ type: "WORKER_READY" });
