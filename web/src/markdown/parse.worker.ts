// Module worker that builds Markdown syntax trees off the page's main thread.

import { buildTree } from "./tree";
import { standardSyntaxPlugins } from "./syntax";
import { createWorkerHandler, type ParseRequestMessage, type WorkerAnswer } from "./worker-client";

const scope = self as unknown as {
  postMessage(message: WorkerAnswer): void;
  onmessage: ((event: MessageEvent<ParseRequestMessage>) => void) | null;
};

const handle = createWorkerHandler(scope, (markdown, joiner) => buildTree(markdown, joiner, standardSyntaxPlugins));
scope.onmessage = (event) => void handle(event.data);
scope.postMessage({ type: "WORKER_READY" });
