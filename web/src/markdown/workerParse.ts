// What the parse worker does with a request: the reader's preprocessing (with
// the standard plugins' preprocessors) and the syntax tree, the same steps as
// on the page.

import { buildTree } from "./tree";
import { readyForPage } from "./autolinks";
import { detectMarkdownStyle } from "./style";
import { standardSyntaxPlugins } from "./syntax";
import { frontmatterToComment, highlightShorthand, normaliseSource, preprocessMarkdown } from "./preprocess";
import type { WorkerTree } from "./workerProtocol";

/**
 * The preprocessors of the standard plugin set, in the order the page applies
 * them (mark extensions, then node extensions). The page lets the worker
 * preprocess only when its context has exactly these.
 */
export const WORKER_PREPROCESSORS: ReadonlyArray<(text: string) => string> = [highlightShorthand, frontmatterToComment];

export function parseInWorker(markdown: string, joiner: string | null, preprocess: boolean): WorkerTree {
  if (!preprocess)
    return { tree: readyForPage(buildTree(markdown, joiner, standardSyntaxPlugins), markdown), ready: true };
  const prep = preprocessMarkdown(normaliseSource(markdown), WORKER_PREPROCESSORS);
  const tree = readyForPage(buildTree(prep.text, prep.joiner, standardSyntaxPlugins), prep.text);
  return { tree, text: prep.text, joiner: prep.joiner, ready: true, style: detectMarkdownStyle(markdown) };
}
