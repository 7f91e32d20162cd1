// The writer's entry point: block fidelity first, the normalised form when
// fidelity gives way.

import type { Node } from "prosemirror-model";
import type { EditorContext } from "./context";
import { writeWithFidelity, type FidelitySnapshot } from "./fidelity";
import { writeNormalised, type WriteOptions, type WriteResult } from "./write";
import { defaultMarkdownContext } from "./parse";
import { scopedLog } from "../base/logger";
const log = scopedLog("markdown");

/**
 * Writes the document. With a snapshot, untouched blocks come back as they
 * were loaded; when fidelity gives way the whole document is written
 * normalised, still in the loaded file's line endings and byte-order mark.
 */
export function serializeDocumentResult(
  doc: Node,
  options: WriteOptions = {},
  fallbackText?: string,
  context: EditorContext = defaultMarkdownContext(),
  snapshot: FidelitySnapshot | null = null,
): WriteResult {
  try {
    if (snapshot) {
      const assembled = writeWithFidelity(doc, snapshot, context, options);
      if (assembled.ok) return { markdown: assembled.markdown, degraded: false, issues: [], definitions: [] };
    }
    const result = writeNormalised(doc, options, context);
    if (snapshot) {
      let text = result.markdown;
      if (snapshot.eol === "\r\n") text = text.replace(/\r?\n/g, "\r\n");
      if (snapshot.raw.charCodeAt(0) === 0xfeff) text = "\uFEFF" + text;
      return { ...result, markdown: text };
    }
    return result;
  } catch (error) {
    log.error("序列化失败:", error);
    return {
      markdown: fallbackText ?? doc.textContent + "\n",
      degraded: true,
      issues: [{ reason: "serialize-threw", nodeType: "doc", error }],
      error,
      definitions: [],
    };
  }
}

/** Only the text. */
export function serializeMarkdown(
  doc: Node,
  options: WriteOptions = {},
  context?: EditorContext,
  snapshot: FidelitySnapshot | null = null,
): string {
  return serializeDocumentResult(doc, options, undefined, context, snapshot).markdown;
}
