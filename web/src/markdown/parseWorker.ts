// Module worker that preprocesses Markdown and builds its syntax trees off the
// page's main thread.

import { parseInWorker } from "./workerParse";
import { createWorkerHandler } from "./workerHost";
import type { ParseRequestMessage, WorkerAnswer } from "./workerProtocol";

const scope = self as unknown as {
  postMessage(message: WorkerAnswer): void;
  onmessage: ((event: MessageEvent<ParseRequestMessage>) => void) | null;
};

const handle = createWorkerHandler(scope, parseInWorker);
scope.onmessage = (event) => void handle(event.data);
scope.postMessage({ type: "WORKER_READY" });
