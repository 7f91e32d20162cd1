// Front matter that arrives with pasted or dropped text is merged into the
// document's own block, key by key, as single-line edits of the user's YAML:
// comments, order and layout of the block stay as they are, and a key whose
// edit cannot be shown to read back as the pasted value is left alone and
// reported instead.
import { CORE_SCHEMA, dump } from "js-yaml";
import { loadYaml } from "../../markdown";

export interface FrontmatterMerge {
  /** The document's YAML with the pasted keys merged in. */
  text: string;
  applied: string[];
  /** Keys whose value could not be written safely. */
  refused: string[];
}

type Mapping = Record<string, unknown>;

function readMapping(yaml: string): Mapping | null {
  if (yaml.trim() === "") return {};
  try {
    const value = loadYaml(yaml);
    if (value === null || value === undefined) return {};
    return typeof value === "object" && !Array.isArray(value) ? (value as Mapping) : null;
  } catch {
    return null;
  }
}

function same(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

const KEY = /^[A-Za-z_][\w.-]*$/;

/** "key: value" with the value in flow style, so that it stays on one line. */
function valueLine(key: string, value: unknown): string {
  return `${key}: ${dump(value, { schema: CORE_SCHEMA, flowLevel: 0, lineWidth: -1, noRefs: true }).replace(/\n$/, "")}`;
}

/** The YAML with one key set by a single-line edit, or null when that cannot be proved. */
function setKey(yaml: string, key: string, value: unknown): string | null {
  if (!KEY.test(key)) return null;
  const lines = yaml === "" ? [] : yaml.split("\n");
  const line = valueLine(key, value);
  if (line.includes("\n")) return null;
  const at = lines.flatMap((l, i) => (l.startsWith(key + ":") ? [i] : []));
  let next: string[];
  if (at.length > 1) return null;
  if (at.length === 1) {
    const i = at[0]!;
    // Only a value that stands on its own line is replaced.
    if (i + 1 < lines.length && /^[ \t]|^- /.test(lines[i + 1]!)) return null;
    next = [...lines.slice(0, i), line, ...lines.slice(i + 1)];
  } else {
    let last = -1;
    lines.forEach((l, i) => {
      if (l.trim() !== "" && !l.trimStart().startsWith("#")) last = i;
    });
    next = [...lines.slice(0, last + 1), line, ...lines.slice(last + 1)];
  }
  const text = next.join("\n");
  const before = readMapping(yaml);
  const after = readMapping(text);
  if (!before || !after || !same(after[key], value)) return null;
  for (const other of Object.keys(before)) if (other !== key && !same(before[other], after[other])) return null;
  return text;
}

/** `_editor` entries ("key=…;key=…") of `pasted` whose key `current` lacks, appended to it. */
function mergeEditorSettings(current: unknown, pasted: unknown): string | null {
  if (typeof pasted !== "string") return null;
  const entries = (text: string) =>
    text
      .split(";")
      .map((e) => e.trim())
      .filter(Boolean);
  const own = typeof current === "string" ? entries(current) : [];
  const known = new Set(own.map((e) => e.split("=")[0]));
  const added = entries(pasted).filter((e) => !known.has(e.split("=")[0]));
  return added.length ? [...own, ...added].join(";") : null;
}

/**
 * Merges pasted front matter into the document's: every pasted key that does
 * not start with "_" and whose value is missing or different is set; the
 * `_editor` settings gain the entries for keys they do not have yet.
 */
export function mergeFrontmatter(documentYaml: string, pastedYaml: string): FrontmatterMerge {
  const result: FrontmatterMerge = { text: documentYaml, applied: [], refused: [] };
  const pasted = readMapping(pastedYaml);
  const own = readMapping(documentYaml);
  if (!pasted) return result;
  const wanted: Array<[string, unknown]> = [];
  for (const [key, value] of Object.entries(pasted)) {
    if (key === "_editor") {
      const merged = own ? mergeEditorSettings(own[key], value) : null;
      if (merged !== null) wanted.push([key, merged]);
    } else if (!key.startsWith("_") && (!own || !(key in own) || !same(own[key], value))) wanted.push([key, value]);
  }
  for (const [key, value] of wanted) {
    const next = own ? setKey(result.text, key, value) : null;
    if (next === null) result.refused.push(key);
    else {
      result.text = next;
      result.applied.push(key);
    }
  }
  return result;
}
