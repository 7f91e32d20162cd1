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
  // How long each step took, for the page's stage table.
  const stages: Record<string, number> = {};
  const time = (stage: string, ms: number) => (stages[stage] = (stages[stage] ?? 0) + ms);
  const timed = <T>(stage: string, body: () => T): T => {
    const started = performance.now();
    const result = body();
    time(stage, performance.now() - started);
    return result;
  };
  if (!preprocess) {
    const built = buildTree(markdown, joiner, standardSyntaxPlugins, time);
    return { tree: timed("readyForPage", () => readyForPage(built, markdown)), ready: true, stages };
  }
  const prep = timed("preprocess", () => preprocessMarkdown(normaliseSource(markdown), WORKER_PREPROCESSORS));
  const built = buildTree(prep.text, prep.joiner, standardSyntaxPlugins, time);
  const tree = timed("readyForPage", () => readyForPage(built, prep.text));
  const style = timed("style", () => detectMarkdownStyle(markdown));
  return { tree, text: prep.text, joiner: prep.joiner, ready: true, style, stages };
}
