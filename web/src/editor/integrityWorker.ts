// Module worker that judges whether a saved text can be stored safely, so
// that a check's whole-document parses and writes never hold up the page.

import { judge } from "./integrityJudge";
import type { CheckAnswer, CheckRequest } from "./integrityProtocol";

const scope = self as unknown as {
  postMessage(message: CheckAnswer): void;
  onmessage: ((event: MessageEvent<CheckRequest>) => void) | null;
};

scope.onmessage = (event) => void judge(event.data).then((answer) => scope.postMessage(answer));
