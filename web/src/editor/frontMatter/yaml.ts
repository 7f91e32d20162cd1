// Reading and writing the YAML of a front-matter block (and of a diagram
// source's settings header): comments are collected by the key they precede
// so a dump can put them back, and a block the standard reader refuses is
// read by a lenient line reader whose result carries warnings.
import { CORE_SCHEMA, dump, mergeTag } from "js-yaml";
import { loadYaml } from "../../markdown";
import { translate } from "../../i18n";

export const COMMENT_MAP_KEY = "__commentMap__";
export const COMMENTS_KEY = "__comments__";

export interface CommentMap {
  /** Comments of a block without any key line. */
  top: string[];
  /** Comments before each top-level key, by key. */
  keys: Record<string, string[]>;
  /** Comments after the last key line. */
  trailing: string[];
}

export type YamlRecord = Record<string, unknown>;

// Core types only (dates stay text); aliases and merge keys are accepted,
// within the expansion bound of the document YAML reader.
const LOAD_SCHEMA = CORE_SCHEMA.withTags(mergeTag);

const TOP_KEY_LINE = /^(\w[\w.-]*)\s*:/;

const warningsOf = new WeakMap<object, string[]>();

export function isMapping(value: unknown): value is YamlRecord {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

const isBlank = (line: string) => line.trim() === "";
const isComment = (line: string) => line.trimStart().startsWith("#");

/** The standard reader; empty or comment-only text reads as null. */
export function strictLoad(text: string): { ok: true; value: unknown } | { ok: false; error: Error } {
  if (text.split("\n").every((line) => isBlank(line) || isComment(line))) return { ok: true, value: null };
  try {
    return { ok: true, value: loadYaml(text, { schema: LOAD_SCHEMA, maxAliases: 1000 }) };
  } catch (error) {
    return { ok: false, error: error instanceof Error ? error : new Error(String(error)) };
  }
}

function collectComments(text: string): { map: CommentMap; flat: string[] } | null {
  const map: CommentMap = { top: [], keys: {}, trailing: [] };
  const flat: string[] = [];
  let pending: string[] = [];
  let sawKey = false;
  for (const raw of text.split("\n")) {
    const line = raw.replace(/\r$/, "");
    if (isComment(line)) {
      pending.push(line.trim());
      flat.push(line.trim());
      continue;
    }
    const key = TOP_KEY_LINE.exec(line)?.[1];
    if (key !== undefined) {
      sawKey = true;
      if (pending.length) map.keys[key] = [...(map.keys[key] ?? []), ...pending];
      pending = [];
    }
  }
  if (!flat.length) return null;
  if (sawKey) map.trailing = pending;
  else map.top = pending;
  return { map, flat };
}

function withComments(record: YamlRecord, text: string): YamlRecord {
  const comments = collectComments(text);
  if (comments) {
    record[COMMENT_MAP_KEY] = comments.map;
    record[COMMENTS_KEY] = comments.flat;
  }
  return record;
}

/** The YAML of a block as an object; never throws. */
export function parseYaml(text: string): YamlRecord {
  if (isBlank(text)) return {};
  const strict = strictLoad(text);
  if (strict.ok) return withComments(isMapping(strict.value) ? { ...strict.value } : {}, text);
  const record = withComments(lenientRead(text), text);
  warningsOf.set(record, [
    translate("editor:yaml.parseFailed", { message: strict.error.message.split("\n")[0] }),
    translate("editor:yaml.parseFallback"),
  ]);
  return record;
}

/** The warnings a lenient read left on its result (none for a standard read). */
export function parseWarnings(record: object): string[] {
  return warningsOf.get(record) ?? [];
}

/** A record's own keys, without the comment bookkeeping. */
export function dataKeys(record: YamlRecord): string[] {
  return Object.keys(record).filter((k) => k !== COMMENT_MAP_KEY && k !== COMMENTS_KEY);
}

export const DUMP_OPTIONS = { indent: 2, lineWidth: -1, noRefs: true, quoteStyle: "double" } as const;

/** YAML text of a value (no trailing line break); `flow` puts collections below the top (or all) in flow style. */
export function dumpValue(value: unknown, options: { flow?: boolean | "all" } = {}): string {
  const flowLevel = options.flow === "all" ? 0 : options.flow ? 1 : -1;
  return dump(value ?? null, { ...DUMP_OPTIONS, flowLevel }).replace(/\n$/, "");
}

/** YAML text of a record with its comments back where they were (no trailing line break). */
export function dumpYaml(record: YamlRecord): string {
  const data: YamlRecord = {};
  for (const key of dataKeys(record)) data[key] = record[key] === undefined ? null : record[key];
  const map = record[COMMENT_MAP_KEY] as CommentMap | undefined;
  const flat = (record[COMMENTS_KEY] as string[] | undefined) ?? [];
  const pieces: string[] = [];
  if (map && isMapping(map)) {
    pieces.push(...(map.top ?? []));
    for (const key of Object.keys(data)) {
      pieces.push(...(map.keys?.[key] ?? []));
      pieces.push(dumpValue({ [key]: data[key] }));
    }
    pieces.push(...(map.trailing ?? []));
  } else {
    pieces.push(...flat);
    if (Object.keys(data).length) pieces.push(dumpValue(data));
  }
  return pieces.join("\n");
}

// ---------------------------------------------------------------- lenient reader

function scalar(text: string): unknown {
  const t = text.trim();
  if (t === "") return "";
  if (t === "true") return true;
  if (t === "false") return false;
  if (t === "null" || t === "~") return null;
  if (/^-?\d+$/.test(t)) {
    const n = Number(t);
    if (Number.isSafeInteger(n)) return n;
  }
  if (/^-?\d*\.\d+$/.test(t)) return Number(t);
  if (t.length >= 2 && ((t[0] === '"' && t.endsWith('"')) || (t[0] === "'" && t.endsWith("'")))) return t.slice(1, -1);
  return t;
}

function inlineValue(text: string): unknown {
  const t = text.trim();
  if (t === "") return null;
  if (t === "{}") return {};
  if (t.startsWith("[") && t.endsWith("]")) {
    const inner = t.slice(1, -1).trim();
    if (!inner) return [];
    return inner.split(",").map((item) => scalar(item.trim().replace(/^(["'])(.*)\1$/, "$2")));
  }
  return scalar(t);
}

const indentOf = (line: string) => line.length - line.trimStart().length;

/** Top-level keys, two- and four-space nesting, inline and dash lists, "|" and ">" text. */
function lenientRead(text: string): YamlRecord {
  const lines = text.split("\n").map((l) => l.replace(/\r$/, ""));
  const out: YamlRecord = {};
  let top: string | null = null;
  let nested: string | null = null;
  const containerOf = (key: string, holder: YamlRecord): YamlRecord => {
    if (!isMapping(holder[key])) holder[key] = {};
    return holder[key] as YamlRecord;
  };
  const listOf = (key: string, holder: YamlRecord): unknown[] => {
    if (!Array.isArray(holder[key])) holder[key] = [];
    return holder[key] as unknown[];
  };
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (isBlank(line) || isComment(line)) continue;
    const indent = indentOf(line);
    const body = line.trim();
    if (indent === 0) {
      const m = /^([^:#][^:]*?)\s*:(?:\s+(.*)|\s*)$/.exec(body);
      if (!m) continue;
      top = m[1].replace(/^(["'])(.*)\1$/, "$2");
      nested = null;
      const value = (m[2] ?? "").trim();
      if (/^[|>][-+]?$/.test(value)) {
        const block: string[] = [];
        let blockIndent = -1;
        while (i + 1 < lines.length) {
          const next = lines[i + 1];
          if (!isBlank(next)) {
            if (blockIndent < 0) blockIndent = indentOf(next);
            if (indentOf(next) < blockIndent || blockIndent === 0) break;
          }
          block.push(isBlank(next) ? "" : next.slice(blockIndent));
          i++;
        }
        while (block.length && block[block.length - 1] === "") block.pop();
        out[top] = value.startsWith("|") ? block.join("\n") : block.join(" ");
      } else out[top] = inlineValue(value);
      continue;
    }
    if (top === null) continue;
    const dash = /^-\s*(.*)$/.exec(body);
    if (dash && indent === 2) {
      if (nested !== null) listOf(nested, containerOf(top, out)).push(inlineValue(dash[1]));
      else listOf(top, out).push(inlineValue(dash[1]));
      continue;
    }
    if (dash && indent === 4 && nested !== null) {
      listOf(nested, containerOf(top, out)).push(inlineValue(dash[1]));
      continue;
    }
    const pair = /^([^:#][^:]*?)\s*:(?:\s+(.*)|\s*)$/.exec(body);
    if (!pair) continue;
    if (indent === 2) {
      nested = pair[1];
      containerOf(top, out)[nested] = inlineValue(pair[2] ?? "");
    } else if (indent === 4 && nested !== null) {
      containerOf(nested, containerOf(top, out))[pair[1]] = inlineValue(pair[2] ?? "");
    }
  }
  return out;
}
