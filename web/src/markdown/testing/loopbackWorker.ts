// For the tests: a parse worker that runs the real worker code on this
// thread, answering asynchronously as a real one does.

import type { WorkerLike } from "../workerClient";
import { createWorkerHandler } from "../workerHost";
import { parseInWorker } from "../workerParse";
import type { ParseRequestMessage } from "../workerProtocol";

/** A loopback worker posting trees in parts of `budget` nodes; `log` collects the requests it is sent. */
export function loopbackWorker(budget = 1500, log: ParseRequestMessage[] = []): WorkerLike {
  const w: WorkerLike = {
    onmessage: null,
    onerror: null,
    terminate() {},
    postMessage(message) {
      log.push(message);
      setTimeout(() => void handle(structuredClone(message)), 0);
    },
  };
  const handle = createWorkerHandler(
    { postMessage: (answer) => setTimeout(() => w.onmessage?.({ data: structuredClone(answer) }), 0) },
    parseInWorker,
    budget,
  );
  return w;
}
