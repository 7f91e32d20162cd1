// The integrity verdict of a saved text worked out away from the page: the
// same check as integrity.ts, with a context of the Markdown parts of the
// session's plugins and the session's writing style.

import { contextOfParts } from "../markdown/partsContext";
import { parseMarkdownSync } from "../markdown/parse";
import { serializeDocumentResult } from "../markdown/serialize";
import { markdownStyleSlice } from "../markdown/schema";
import type { EditorContext } from "../markdown/context";
import { verifyPersistable } from "./integrity";
import type { CheckAnswer, CheckRequest } from "./integrityProtocol";

let kept: { parts: string; context: EditorContext } | null = null;

function contextFor(parts: readonly string[]): EditorContext {
  const key = parts.join("\n");
  if (kept?.parts !== key) kept = { parts: key, context: contextOfParts(parts) };
  return kept.context;
}

/** The verdict of one request, as the page would reach it with the same parts and writing style. */
export async function judge(request: CheckRequest): Promise<CheckAnswer> {
  const context = contextFor(request.parts);
  context.set(markdownStyleSlice, request.style);
  const verdict = await verifyPersistable(
    request.text,
    {
      parse: async (text) => parseMarkdownSync(text, { context }),
      write: (doc) => serializeDocumentResult(doc, {}, undefined, context, null),
    },
    request.written,
  );
  return { id: request.id, verdict };
}
