// The leading YAML block of a Markdown text, its title and the timestamps a
// save writes into it.
import dayjs from "dayjs";
import { patchYaml, type PatchOperation, type Refusal } from "./patch";
import { isMapping, parseYaml, strictLoad } from "./yaml";

// Byte-order mark, blank lines, "---", the body (shortest), "---".
const LEADING_YAML = /^(\uFEFF?(?:[ \t]*\r?\n)*---[ \t]*\r?\n)([\s\S]*?)\r?\n---[ \t]*(?:\r?\n|$)/;

export interface SplitFrontmatter {
  yaml: string;
  content: string;
  /** Offsets of the body within the text. */
  range: { from: number; to: number };
}

export function splitFrontmatter(text: string): SplitFrontmatter | null {
  const m = LEADING_YAML.exec(text);
  if (!m) return null;
  const from = m[1].length;
  return { yaml: m[2], content: text.slice(m[0].length), range: { from, to: from + m[2].length } };
}

export function stripFrontmatter(text: string): string {
  return splitFrontmatter(text)?.content ?? text;
}

export function wrapFrontmatter(yaml: string): string {
  return `---\n${yaml}\n---\n`;
}

export function replaceFrontmatterBody(text: string, yaml: string): string | null {
  const split = splitFrontmatter(text);
  return split ? text.slice(0, split.range.from) + yaml + text.slice(split.range.to) : null;
}

/** The trimmed text title of the leading block, else null. */
export function frontmatterTitle(text: string): string | null {
  const split = splitFrontmatter(text);
  if (!split) return null;
  const read = strictLoad(split.yaml);
  const title = read.ok && isMapping(read.value) ? read.value.title : undefined;
  return typeof title === "string" && title.trim() ? title.trim() : null;
}

/** Local time as "YYYY-MM-DD HH:mm:ss". */
export function formatTimestamp(time: number | Date): string {
  return dayjs(time).format("YYYY-MM-DD HH:mm:ss");
}

export interface StampOptions {
  previousContent?: string | null;
  forceCreated?: boolean;
  createdAt?: number | null;
  now?: number;
}

/**
 * What a save sets: `created` only when asked and missing, `updated` when the
 * body changed (added after the block's last meaningful line when missing).
 */
export function timestampOperations(
  data: Record<string, unknown>,
  body: string,
  options: StampOptions,
): PatchOperation[] {
  const now = options.now ?? Date.now();
  const ops: PatchOperation[] = [];
  const created = data.created;
  if (options.forceCreated && (created === undefined || created === null || created === "")) {
    ops.push({ op: "set", key: "created", value: formatTimestamp(options.createdAt ?? now) });
  }
  const previous = options.previousContent;
  if (previous === undefined || previous === null || stripFrontmatter(previous) !== body) {
    ops.push({ op: "set", key: "updated", value: formatTimestamp(now) });
  }
  return ops;
}

export interface StampResult {
  text: string;
  yaml: string | null;
  refused: Refusal[];
}

/** The text with its front-matter dates filled in; unchanged when nothing applied. */
export function stampFrontmatterText(text: string, options: StampOptions): StampResult {
  const split = splitFrontmatter(text);
  if (!split) return { text, yaml: null, refused: [] };
  const ops = timestampOperations(parseYaml(split.yaml), split.content, options);
  if (!ops.length) return { text, yaml: null, refused: [] };
  const patched = patchYaml(split.yaml, ops);
  if (!patched.applied) return { text, yaml: null, refused: patched.refused };
  return {
    text: text.slice(0, split.range.from) + patched.text + text.slice(split.range.to),
    yaml: patched.text,
    refused: patched.refused,
  };
}
