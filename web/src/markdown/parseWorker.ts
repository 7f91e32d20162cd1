// Module worker that preprocesses Markdown and builds its syntax trees off the
// page's main thread. The same script, started by such a worker under the
// helper's name, is one of its helpers: it only reads the parts of a text it
// is handed.

import { parseInWorker } from "./workerParse";
import { createHelperHandler, createHelpers, createWorkerHandler, warmWhenIdle, type HelperLike } from "./workerHost";
import type { ParseRequestMessage, PartAnswer, PartRequest, WorkerAnswer } from "./workerProtocol";
import { WARM_UP_TEXT } from "./warmUpText";
import { parseOnly } from "./tree";
import { standardSyntaxPlugins } from "./syntax";
import {
  firstScreenOf,
  firstScreenText,
  FIRST_SCREEN,
  type FirstScreenAnswer,
  type FirstScreenRequest,
} from "./firstScreen";

const scope = self as unknown as {
  name: string;
  location: { href: string };
  postMessage(message: WorkerAnswer | PartAnswer | FirstScreenAnswer): void;
  onmessage: ((event: MessageEvent<(ParseRequestMessage & PartRequest) | FirstScreenRequest>) => void) | null;
};

/** Warm-up parses of a short text, after this long with no request. */
const WARM_UP_STEPS = 40;
const WARM_UP_IDLE_MS = 500;
const HELPER_NAME = "parse-helper";
/** A helper's warm-up: this many reads of a text of a few screens, one a task. */
const HELPER_WARM_UP_STEPS = 30;
const HELPER_WARM_UP_TEXT = WARM_UP_TEXT.repeat(8);

if (scope.name === HELPER_NAME) {
  // A helper says it is ready only once it has read the warm-up text long
  // enough for the engine to compile the parser's code: a cold helper reads
  // its part several times slower than the warm worker reads its own, which
  // then waits for it.
  const read = createHelperHandler(scope, (text) => parseOnly(text, standardSyntaxPlugins));
  let left = HELPER_WARM_UP_STEPS;
  const warmUp = () => {
    try {
      parseOnly(HELPER_WARM_UP_TEXT, standardSyntaxPlugins);
    } catch {
      // A failing warm-up step only leaves the code less warm.
    }
    if (--left > 0) setTimeout(warmUp, 0);
    else scope.postMessage({ ready: true });
  };
  setTimeout(warmUp, 0);
  scope.onmessage = (event) => read(event.data as PartRequest);
} else {
  const helpers = createHelpers(
    () => new Worker(scope.location.href, { type: "module", name: HELPER_NAME }) as unknown as HelperLike,
  );
  const handle = createWorkerHandler(scope, (markdown, joiner, preprocess, preview) =>
    parseInWorker(markdown, joiner, preprocess, preview, helpers.readers),
  );
  const warm = warmWhenIdle(
    () => void parseInWorker(WARM_UP_TEXT, null, true),
    WARM_UP_STEPS,
    WARM_UP_IDLE_MS,
    // A worker started to replace another takes over once it is warm.
    () => scope.postMessage({ type: "WORKER_WARM" }),
  );
  // Asked for helpers, the worker starts them once it is next idle: not
  // beside the parse of the page's first document.
  let helpersIdle: { busy(): void } | null = null;
  scope.onmessage = (event) => {
    if (event.data.type === "HELPERS") {
      const count = Math.max(0, Math.floor(event.data.payload.helpers ?? 0));
      helpersIdle ??= warmWhenIdle(() => helpers.start(count), 1, WARM_UP_IDLE_MS);
      return;
    }
    if (event.data.type === FIRST_SCREEN) {
      // Asked at a first start, before the page has loaded: the first
      // screen of the file handed to it, as the editor's markup.
      let html: string | null = null;
      let first = "";
      try {
        const text = firstScreenText(event.data.text);
        const screen = text === null ? null : firstScreenOf(parseInWorker(text, null, true).tree);
        if (screen) ({ html, first } = screen);
      } catch {
        html = null;
      }
      scope.postMessage({ type: FIRST_SCREEN, html, first });
      return;
    }
    warm.busy();
    helpersIdle?.busy();
    void handle(event.data);
  };
  scope.postMessage({ type: "WORKER_READY" });
}
