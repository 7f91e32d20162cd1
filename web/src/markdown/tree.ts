// Markdown text to syntax tree: one frozen processor per plugin list, the
// same steps in the worker and on the main thread.

import { unified, type Processor } from "unified";
import remarkParse from "remark-parse";
import remarkStringify from "remark-stringify";
import remarkGfm from "remark-gfm";
import type { Root } from "mdast";
import type { SyntaxPlugin } from "./types";

interface TreeFile {
  data: { joiner?: string | null };
}

/** Removes the reader's inserted joiner from every string field of every node. */
export function stripJoiner(tree: Root, joiner: string | null | undefined): void {
  if (!joiner) return;
  const clean = (value: unknown): unknown => {
    if (typeof value === "string") return value.includes(joiner) ? value.split(joiner).join("") : value;
    if (Array.isArray(value)) return value.map(clean);
    if (value && typeof value === "object") {
      const record = value as Record<string, unknown>;
      for (const key of Object.keys(record)) {
        if (key === "type" || key === "position") continue;
        record[key] = clean(record[key]);
      }
      return record;
    }
    return value;
  };
  clean(tree);
}

function joinerStripper() {
  return (tree: Root, file: TreeFile) => stripJoiner(tree, file.data.joiner);
}

const processors = new WeakMap<readonly SyntaxPlugin[], Processor>();

export function processorFor(plugins: readonly SyntaxPlugin[]): Processor {
  let processor = processors.get(plugins);
  if (!processor) {
    let p = unified()
      .use(remarkParse)
      .use(remarkStringify)
      .use(remarkGfm)
      .use(joinerStripper as never);
    for (const plugin of plugins) p = p.use(plugin) as never;
    processor = p.freeze() as unknown as Processor;
    processors.set(plugins, processor);
  }
  return processor;
}

/** Parses preprocessed text and runs the syntax plugins; `time` is told how long each of the two took. */
export function buildTree(
  text: string,
  joiner: string | null,
  plugins: readonly SyntaxPlugin[],
  time?: (stage: "parse" | "transform", ms: number) => void,
): Root {
  const processor = processorFor(plugins);
  const started = performance.now();
  const tree = processor.parse(text) as Root;
  const parsed = performance.now();
  const done = processor.runSync(tree, { data: { joiner }, value: text } as never) as Root;
  time?.("parse", parsed - started);
  time?.("transform", performance.now() - parsed);
  return done;
}
