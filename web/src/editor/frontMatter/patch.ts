// The surgical editor of front-matter YAML: each change touches the lines of
// one key and is kept only when the result provably reads back as exactly
// the requested value; everything else of the user's text (comments, order,
// quoting, spacing) stays as it was. What cannot be proved is refused.
import { dumpValue, isMapping, strictLoad, type YamlRecord } from "./yaml";

export type BlockRefusalReason = "degradedParse" | "wholeBlockFlow" | "wholeBlockNotMapping";
export type KeyRefusalReason = "keyNotLocatable" | "duplicateKey" | "valueNotProvable" | "anchorReferenced";

export type Refusal =
  { scope: "block"; reason: BlockRefusalReason } | { scope: "key"; key: string; reason: KeyRefusalReason };

export type PatchOperation = { op: "set"; key: string; value: unknown } | { op: "delete"; key: string };

export interface PatchResult {
  text: string;
  applied: number;
  refused: Refusal[];
}

const isBlank = (line: string) => line.trim() === "";
const isCommentOrBlank = (line: string) => isBlank(line) || line.trimStart().startsWith("#");
const LOCATABLE_KEY = /^[A-Za-z_][\w.-]*$/;

export function deepEqual(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (Array.isArray(a) || Array.isArray(b)) {
    return Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((v, i) => deepEqual(v, b[i]));
  }
  if (isMapping(a) && isMapping(b)) {
    const ka = Object.keys(a);
    const kb = Object.keys(b);
    return ka.length === kb.length && ka.every((k) => Object.hasOwn(b, k) && deepEqual(a[k], b[k]));
  }
  return typeof a === "number" && typeof b === "number" && Number.isNaN(a) && Number.isNaN(b);
}

/** Why a block cannot be patched at all, or null. */
export function blockRefusal(yaml: string): BlockRefusalReason | null {
  const lines = yaml.split("\n");
  if (lines.every(isCommentOrBlank)) return null;
  const strict = strictLoad(yaml);
  if (!strict.ok) return "degradedParse";
  const first = lines.find((l) => !isCommentOrBlank(l))!.trimStart();
  if (first.startsWith("{") || first.startsWith("[")) return "wholeBlockFlow";
  if (!isMapping(strict.value)) return "wholeBlockNotMapping";
  return null;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\-]/g, "\\$&");
}

function readsAs(text: string, key: string, value: unknown): boolean {
  const read = strictLoad(text.replace(/\r/g, ""));
  return (
    read.ok &&
    isMapping(read.value) &&
    Object.keys(read.value).length === 1 &&
    Object.hasOwn(read.value, key) &&
    deepEqual(read.value[key], value)
  );
}

/** The parts of a single "key: value # comment" line after the colon. */
function splitKeyLine(
  line: string,
  key: string,
): { spacing: string; value: string; comment: string; quote: "'" | '"' | null } {
  const rest = line.slice(key.length + 1);
  const spacing = /^[ \t]*/.exec(rest)![0];
  const after = rest.slice(spacing.length);
  let quote: "'" | '"' | null = null;
  let end = -1;
  if (after[0] === "'" || after[0] === '"') {
    const q = after[0];
    for (let i = 1; i < after.length; i++) {
      if (q === '"' && after[i] === "\\") {
        i++;
        continue;
      }
      if (after[i] === q) {
        if (q === "'" && after[i + 1] === "'") {
          i++;
          continue;
        }
        end = i + 1;
        break;
      }
    }
    if (end > 0 && /^\s*(#.*)?$/.test(after.slice(end))) quote = q;
  }
  if (quote) {
    const tail = after.slice(end);
    const hash = tail.indexOf("#");
    return {
      spacing,
      value: after.slice(0, end),
      comment: hash < 0 ? "" : tail.slice(tail.slice(0, hash).trimEnd().length),
      quote,
    };
  }
  const m = /(^|[ \t])#/.exec(after);
  if (!m) return { spacing, value: after, comment: "", quote: null };
  const at = m.index + m[1].length;
  const valuePart = after.slice(0, at).trimEnd();
  return { spacing, value: valuePart, comment: after.slice(valuePart.length), quote: null };
}

function quoted(text: string, quote: "'" | '"'): string {
  return quote === "'" ? `'${text.replace(/'/g, "''")}'` : JSON.stringify(text);
}

function anchorsIn(text: string): string[] {
  return [...text.matchAll(/&([^\s[\]{},]+)/g)].map((m) => m[1]);
}

function references(text: string, name: string): boolean {
  return new RegExp(`\\*${escapeRegExp(name)}(?![^\\s[\\]{},])`).test(text);
}

/** The last line index of the value that starts on line `at`. */
function spanEnd(lines: string[], at: number, ownValue: boolean): number {
  let end = at;
  for (let k = at + 1; k < lines.length; k++) {
    const line = lines[k];
    if (isBlank(line)) continue;
    if (/^[ \t]/.test(line) || (!ownValue && line.startsWith("- "))) end = k;
    else break;
  }
  return end;
}

/** Applies the operations one by one to the block's text. */
export function patchYaml(
  yaml: string,
  operations: readonly PatchOperation[],
  options: { allowValueSpan?: boolean } = {},
): PatchResult {
  if (operations.length === 0) return { text: yaml, applied: 0, refused: [] };
  const refusal = blockRefusal(yaml);
  if (refusal) return { text: yaml, applied: 0, refused: [{ scope: "block", reason: refusal }] };
  let lines = yaml.split("\n");
  let applied = 0;
  const refused: Refusal[] = [];
  const refuse = (key: string, reason: KeyRefusalReason) => refused.push({ scope: "key", key, reason });

  for (const operation of operations) {
    const { key } = operation;
    if (!LOCATABLE_KEY.test(key)) {
      refuse(key, "keyNotLocatable");
      continue;
    }
    const current = strictLoad(lines.join("\n"));
    const whole: YamlRecord = current.ok && isMapping(current.value) ? current.value : {};
    const keyLine = new RegExp(`^${escapeRegExp(key)}:`);
    const found = lines.flatMap((line, i) => (keyLine.test(line) ? [i] : []));
    if (found.length > 1) {
      refuse(key, "duplicateKey");
      continue;
    }
    if (found.length === 0) {
      if (Object.hasOwn(whole, key)) {
        refuse(key, "keyNotLocatable");
        continue;
      }
      if (operation.op === "delete") continue;
      const added = dumpValue({ [key]: operation.value }, { flow: true });
      if (!readsAs(added, key, operation.value)) {
        refuse(key, "valueNotProvable");
        continue;
      }
      let last = -1;
      lines.forEach((line, i) => {
        if (!isCommentOrBlank(line)) last = i;
      });
      const crlf = last >= 0 && lines[last].endsWith("\r");
      const addedLines = added.split("\n").map((l) => (crlf ? l + "\r" : l));
      if (lines.length === 1 && lines[0] === "") lines = addedLines;
      else lines.splice(last + 1, 0, ...addedLines);
      applied++;
      continue;
    }
    const at = found[0];
    const cr = lines[at].endsWith("\r");
    const first = cr ? lines[at].slice(0, -1) : lines[at];
    const ownValue = !/^[ \t]*(#.*)?$/.test(first.slice(key.length + 1));
    const end = spanEnd(lines, at, ownValue);
    const span = lines.slice(at, end + 1).join("\n");
    const read = strictLoad(span.replace(/\r/g, ""));
    if (
      !read.ok ||
      !isMapping(read.value) ||
      !deepEqual(read.value[key], whole[key]) ||
      (end > at && !options.allowValueSpan)
    ) {
      refuse(key, "valueNotProvable");
      continue;
    }
    const outside = [...lines.slice(0, at), ...lines.slice(end + 1)].join("\n");
    if (anchorsIn(span).some((name) => references(outside, name))) {
      refuse(key, "anchorReferenced");
      continue;
    }
    if (operation.op === "delete") {
      lines.splice(at, end - at + 1);
      applied++;
      continue;
    }
    if (/(^|\n)[ \t]*<<[ \t]*:/.test(span) || /[{,][ \t]*<<[ \t]*:/.test(span)) {
      refuse(key, "valueNotProvable");
      continue;
    }
    const value = operation.value;
    const parts = end === at ? splitKeyLine(first, key) : { spacing: " ", value: "", comment: "", quote: null };
    // The value on the key's own line (collections in flow style), else the
    // whole key dumped in block style.
    const inline = dumpValue(value, { flow: "all" });
    const candidates: string[] = [];
    if (typeof value === "string" && end === at) {
      const text = parts.quote ? quoted(value, parts.quote) : value;
      candidates.push(`${key}:${parts.spacing}${text}${parts.comment}`);
    }
    candidates.push(
      `${key}:${parts.spacing}${inline}${parts.comment}`,
      `${key}: ${inline}${parts.comment}`,
      dumpValue({ [key]: value }),
    );
    const fit = candidates.find((c) => readsAs(c, key, value));
    if (fit === undefined) {
      refuse(key, "valueNotProvable");
      continue;
    }
    const replacement = fit.split("\n").map((l) => (cr ? l + "\r" : l));
    lines.splice(at, end - at + 1, ...replacement);
    applied++;
  }
  return { text: lines.join("\n"), applied, refused };
}
