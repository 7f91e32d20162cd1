// The author's writing style (see markdown/style.ts), kept in the session's
// `markdownStyle` slice so that blocks written anew look like the rest of the
// file.
import { markdownStyleSlice, type EditorContext } from "../../markdown";
import { detectMarkdownStyle } from "../../markdown/style";

export { detectMarkdownStyle };

export type StyleMode = "replace" | "fill-if-empty";

/** Stores the text's style in the context: always ("replace"), or only over an empty one. */
export function detectStyle(context: EditorContext, markdown: string, mode: StyleMode): void {
  if (mode === "fill-if-empty" && Object.keys(context.get(markdownStyleSlice)).length > 0) return;
  context.set(markdownStyleSlice, detectMarkdownStyle(markdown));
}
