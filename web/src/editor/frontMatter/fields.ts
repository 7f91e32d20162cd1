// The panel's view of a front-matter block: typed fields with their display
// settings (kept in the reserved key `_editor`), the known keys with their
// translated aliases and presets, and the operations that write a changed
// field list back through the patcher.
import dayjs from "dayjs";
import { translate } from "../../i18n";
import { deepEqual, patchYaml, type PatchOperation, type Refusal } from "./patch";
import { COMMENT_MAP_KEY, COMMENTS_KEY, isMapping, type YamlRecord } from "./yaml";

export type FieldType = "string" | "number" | "boolean" | "array" | "date" | "object";

export interface FieldSettings {
  alias: string;
  showAlias: boolean;
  order: number;
  showInEditor: boolean;
  delimiter: string | null;
  showDelimiter: boolean;
  separator: string | null;
  showSeparator: boolean;
}

export interface FrontmatterField {
  key: string;
  type: FieldType;
  value: unknown;
  alias: string;
  showAlias: boolean;
  order: number;
  showInEditor: boolean;
  delimiter: string;
  showDelimiter: boolean;
  separator: string;
  showSeparator: boolean;
}

export const EDITOR_KEY = "_editor";
export const VISIBLE_KEY = "_visible";
export const DEFAULT_ORDER = 999;
export const DEFAULT_DELIMITER = ", ";
export const DEFAULT_SEPARATOR = ": ";

/** Known keys: preset type and the value a new field of that key starts with. */
export const KNOWN_FIELDS: ReadonlyArray<{ key: string; type: FieldType; value: () => unknown }> = [
  ["title", "string"],
  ["description", "string"],
  ["date", "date", () => dayjs().toISOString().slice(0, 10)],
  ["tags", "array", () => []],
  ["draft", "boolean", () => false],
  ["author", "string"],
  ["categories", "array", () => []],
  ["image", "string"],
  ["cover", "string"],
  ["thumbnail", "string"],
  ["slug", "string"],
  ["permalink", "string"],
  ["layout", "string"],
  ["type", "string"],
  ["status", "string"],
  ["published", "boolean", () => true],
  ["visibility", "string", () => "public"],
  ["language", "string", () => "zh-CN"],
  ["locale", "string"],
  ["timezone", "string"],
  ["url", "string"],
  ["link", "string"],
  ["source", "string"],
  ["via", "string"],
  ["rating", "number", () => 0],
  ["priority", "number", () => 0],
  ["level", "string"],
  ["difficulty", "string"],
  ["duration", "string"],
  ["series", "string"],
  ["chapter", "number", () => 1],
  ["version", "string"],
  ["revision", "number", () => 1],
  ["updated", "date"],
  ["created", "date"],
  ["subtitle", "string"],
  ["notes", "string"],
  ["caption", "string"],
  ["citation", "string"],
  ["notice", "string"],
  ["warning", "string"],
].map(([key, type, value]) => ({
  key: key as string,
  type: type as FieldType,
  value: (value as (() => unknown) | undefined) ?? (() => ""),
}));

const KNOWN = new Set(KNOWN_FIELDS.map((f) => f.key));

export const MULTILINE_KEYS = new Set([
  "description",
  "summary",
  "abstract",
  "content",
  "body",
  "excerpt",
  "notes",
  "caption",
  "citation",
  "subtitle",
  "notice",
  "warning",
]);

export const IMAGE_KEYS = new Set(["image", "cover", "thumbnail", "avatar", "photo", "img", "hero", "banner"]);

/** The translated alias of a known key; any other key is its own alias. */
export function aliasOf(key: string): string {
  return KNOWN.has(key) ? translate(`editor:yaml.alias.${key}`) : key;
}

// ---------------------------------------------------------------- settings text

const escapeSetting = (text: string) => text.replace(/\|/g, "\\x7c").replace(/=/g, "\\x3d").replace(/;/g, "\\x3b");
const unescapeSetting = (text: string) => text.replace(/\\x7c/g, "|").replace(/\\x3d/g, "=").replace(/\\x3b/g, ";");
const flag = (on: boolean) => (on ? "1" : "0");

export function parseEditorSettings(text: unknown): Map<string, FieldSettings> | null {
  if (typeof text !== "string") return null;
  const settings = new Map<string, FieldSettings>();
  for (const entry of text.split(";")) {
    const eq = entry.indexOf("=");
    if (eq <= 0) continue;
    const key = entry.slice(0, eq).trim();
    const parts = entry.slice(eq + 1).split("|");
    const order = Number.parseInt(parts[2] ?? "", 10);
    settings.set(key, {
      alias: parts[0] ? parts[0] : key,
      showAlias: parts[1] !== "0",
      order: Number.isNaN(order) ? DEFAULT_ORDER : order,
      showInEditor: parts[3] !== "0",
      delimiter: parts[4] ? unescapeSetting(parts[4]) : null,
      showDelimiter: parts[5] !== "0",
      separator: parts[6] ? unescapeSetting(parts[6]) : null,
      showSeparator: parts[7] !== "0",
    });
  }
  return settings.size ? settings : null;
}

export function serializeEditorSettings(entries: ReadonlyArray<[string, FieldSettings]>): string {
  return entries
    .map(([key, s]) => {
      const parts = [s.alias.replace(/[=|;]/g, ""), flag(s.showAlias), String(s.order), flag(s.showInEditor)];
      if (s.delimiter !== null || s.separator !== null) {
        parts.push(
          s.delimiter !== null ? escapeSetting(s.delimiter) : "",
          s.delimiter !== null ? flag(s.showDelimiter) : "",
        );
      }
      if (s.separator !== null) parts.push(escapeSetting(s.separator), flag(s.showSeparator));
      return `${key}=${parts.join("|")}`;
    })
    .join(";");
}

// ---------------------------------------------------------------- fields

export function inferType(value: unknown): FieldType {
  if (Array.isArray(value)) return "array";
  if (isMapping(value)) return "object";
  if (typeof value === "boolean") return "boolean";
  if (typeof value === "number") return "number";
  if (typeof value === "string" && /^\d{4}-\d{2}-\d{2}/.test(value)) return "date";
  return "string";
}

const isHiddenKey = (key: string) => key.startsWith("_") || key === COMMENT_MAP_KEY || key === COMMENTS_KEY;

/** The fields of a parsed block: the settings' keys, then every key not starting with "_", by order. */
export function fieldsOf(record: YamlRecord): FrontmatterField[] {
  const settings = parseEditorSettings(record[EDITOR_KEY]);
  const keys = [...(settings?.keys() ?? [])];
  for (const key of Object.keys(record)) if (!isHiddenKey(key) && !keys.includes(key)) keys.push(key);
  const fields = keys.map((key): FrontmatterField => {
    const value = Object.hasOwn(record, key) ? record[key] : "";
    const s = settings?.get(key);
    return {
      key,
      type: inferType(value),
      value: value ?? "",
      alias: s?.alias ?? aliasOf(key),
      showAlias: s?.showAlias ?? true,
      order: s?.order ?? DEFAULT_ORDER,
      showInEditor: s ? s.showInEditor : settings ? false : true,
      delimiter: s?.delimiter ?? DEFAULT_DELIMITER,
      showDelimiter: s?.showDelimiter ?? true,
      separator: s?.separator ?? DEFAULT_SEPARATOR,
      showSeparator: s?.showSeparator ?? true,
    };
  });
  return fields.sort((a, b) => a.order - b.order);
}

function settingsDiffer(f: FrontmatterField): boolean {
  return (
    f.alias !== aliasOf(f.key) ||
    !f.showAlias ||
    f.order !== DEFAULT_ORDER ||
    !f.showInEditor ||
    f.delimiter !== DEFAULT_DELIMITER ||
    !f.showDelimiter ||
    f.separator !== DEFAULT_SEPARATOR ||
    !f.showSeparator
  );
}

function settingsOfField(f: FrontmatterField): FieldSettings {
  return {
    alias: f.alias,
    showAlias: f.showAlias,
    order: f.order,
    showInEditor: f.showInEditor,
    delimiter: f.delimiter !== DEFAULT_DELIMITER || !f.showDelimiter ? f.delimiter : null,
    showDelimiter: f.showDelimiter,
    separator: f.separator !== DEFAULT_SEPARATOR || !f.showSeparator ? f.separator : null,
    showSeparator: f.showSeparator,
  };
}

// ---------------------------------------------------------------- values

const ARRAY_SEPARATORS = /[,;|\n、·\t，；\s]+/;

/** List input: split on , ; | line breaks 、 · tabs ， ； and blanks; the first separator found, unless ", ". */
export function splitArrayInput(text: string): { items: string[]; delimiter: string | null } {
  const items = text
    .split(ARRAY_SEPARATORS)
    .map((s) => s.trim())
    .filter(Boolean);
  const first = new RegExp(ARRAY_SEPARATORS.source).exec(text.trim())?.[0] ?? null;
  return { items, delimiter: first && first !== ", " ? first : null };
}

export function normaliseValue(type: FieldType, value: unknown): unknown {
  switch (type) {
    case "string":
      return isMapping(value) || Array.isArray(value)
        ? Array.isArray(value)
          ? value.join(", ")
          : ""
        : value === null || value === undefined
          ? ""
          : String(value);
    case "number": {
      const n = Number(Array.isArray(value) ? value[0] : value);
      return Number.isFinite(n) ? n : 0;
    }
    case "boolean":
      if (Array.isArray(value)) return value.length > 0;
      if (typeof value === "boolean") return value;
      if (typeof value === "number") return value !== 0;
      return (
        value === "true" ||
        value === "1" ||
        (typeof value === "string" && value !== "" && value !== "false" && value !== "0")
      );
    case "array":
      if (Array.isArray(value)) return value;
      if (typeof value === "string") return value === "" ? [] : [value];
      return value === null || value === undefined ? [] : [value];
    case "date":
      return Array.isArray(value) ? String(value[0] ?? "") : value === null || value === undefined ? "" : String(value);
    case "object":
      return value;
  }
}

/** The value converted for a new type: lists join with ", ", mappings show as JSON. */
export function convertValue(value: unknown, to: FieldType): unknown {
  if (to === "string") {
    if (Array.isArray(value)) return value.join(", ");
    if (isMapping(value)) return JSON.stringify(value);
  }
  return normaliseValue(to, value);
}

// ---------------------------------------------------------------- writing

export interface FieldWrite {
  text: string;
  applied: number;
  refused: Refusal[];
}

/** Writes the field list into the block: values first (spans allowed), then `_editor`. */
export function writeFields(raw: string, record: YamlRecord, fields: readonly FrontmatterField[]): FieldWrite {
  const settings = parseEditorSettings(record[EDITOR_KEY]);
  const ops: PatchOperation[] = [];
  const fieldKeys = new Set(fields.map((f) => f.key));
  for (const field of fields) {
    const value = field.type === "object" ? field.value : normaliseValue(field.type, field.value);
    if (!Object.hasOwn(record, field.key)) {
      if (value === "" && settings?.has(field.key)) continue;
      ops.push({ op: "set", key: field.key, value });
    } else if (field.type !== "object" && !deepEqual(normaliseValue(field.type, record[field.key]), value)) {
      ops.push({ op: "set", key: field.key, value });
    }
  }
  for (const key of Object.keys(record)) {
    if (!isHiddenKey(key) && !fieldKeys.has(key)) ops.push({ op: "delete", key });
  }
  const differing = fields.filter(settingsDiffer).map((f): [string, FieldSettings] => [f.key, settingsOfField(f)]);
  const editorOp: PatchOperation = differing.length
    ? { op: "set", key: EDITOR_KEY, value: serializeEditorSettings(differing) }
    : { op: "delete", key: EDITOR_KEY };
  const values = patchYaml(raw, ops, { allowValueSpan: true });
  const wantEditor =
    editorOp.op === "delete" ? Object.hasOwn(record, EDITOR_KEY) : record[EDITOR_KEY] !== editorOp.value;
  const editor = wantEditor ? patchYaml(values.text, [editorOp]) : { text: values.text, applied: 0, refused: [] };
  return {
    text: editor.text,
    applied: values.applied + editor.applied,
    refused: [...values.refused, ...editor.refused],
  };
}
