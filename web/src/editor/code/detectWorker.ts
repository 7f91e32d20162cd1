// The language-detection worker: detects among all registered grammars and
// answers each request in order. It keeps nothing between requests.
import { registerGrammars } from "./grammars";
import type { DetectReply, DetectRequest } from "./detection";

const hljs = registerGrammars();

self.onmessage = (event: MessageEvent<DetectRequest>) => {
  let reply: DetectReply;
  try {
    const result = hljs.highlightAuto(String(event.data?.content ?? ""));
    reply = { success: true, language: result.language ?? "plaintext", confidence: result.relevance };
  } catch (error) {
    reply = { success: false, error: error instanceof Error ? error.message : String(error) };
  }
  (self as unknown as Worker).postMessage(reply);
};
