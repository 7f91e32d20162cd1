// What a diagram block keeps inside its source: the YAML header mermaid
// reads before a diagram holds the block's size, caption, theme, look and
// per-type layout settings, so the Markdown file holds nothing but the
// fenced block. Also the diagram type of a source and its settings table.
import { dumpYaml, isMapping, parseYaml, COMMENT_MAP_KEY, COMMENTS_KEY, type YamlRecord } from "../frontMatter/yaml";

const HEADER = /^---[ ]*\n([\s\S]*?)\n---[ ]*\n/;

export type Settings = Record<string, unknown>;

/** The header read with the front-matter reader (comments kept); anything but a mapping reads as empty. */
export function readDiagramHeader(code: string): YamlRecord {
  const m = HEADER.exec(code);
  return m ? parseYaml(m[1]) : {};
}

function withoutComments(record: YamlRecord): Settings {
  const out: Settings = { ...record };
  delete out[COMMENT_MAP_KEY];
  delete out[COMMENTS_KEY];
  return out;
}

// Keys mermaid itself reads at the top of the header; they never move into `config`.
const HEADER_KEYS = ["title", "displayMode"];

/**
 * The settings object: the header's `config` mapping; a header without one
 * holds its settings at the top (mermaid's own keys aside).
 */
export function diagramSettings(header: YamlRecord): Settings {
  const plain = withoutComments(header);
  if (isMapping(plain.config)) return { ...plain.config };
  for (const key of HEADER_KEYS) delete plain[key];
  return plain;
}

export function diagramBody(code: string): string {
  const m = HEADER.exec(code);
  return m ? code.slice(m[0].length) : code;
}

/** The source with `settings` as its header's `config`; no header at all when nothing is left. */
export function writeDiagramSettings(
  code: string,
  settings: Settings,
  header: YamlRecord = readDiagramHeader(code),
): string {
  const copy: YamlRecord = { ...header };
  // Settings kept at the top of a header without `config` are the ones being written.
  if (!isMapping(header.config))
    for (const key of Object.keys(withoutComments(header))) if (!HEADER_KEYS.includes(key)) delete copy[key];
  delete copy.config;
  const body = diagramBody(code);
  if (Object.keys(withoutComments(copy)).length === 0 && Object.keys(settings).length === 0) return body;
  const yaml = dumpYaml({ ...copy, config: settings });
  return `---\n${yaml}\n---\n${body}`;
}

/** Sets (or, for null/undefined, removes) one block setting. */
export function updateDiagramSettings(code: string, change: Settings): string {
  const header = readDiagramHeader(code);
  const settings = diagramSettings(header);
  for (const [key, value] of Object.entries(change)) {
    if (value === null || value === undefined) delete settings[key];
    else settings[key] = value;
  }
  return writeDiagramSettings(code, settings, header);
}

/** Scale, caption and caption visibility as the block's attributes. */
export function blockAttrsOf(code: string): { scale: number | null; caption: string; showCaption: boolean } {
  const s = diagramSettings(readDiagramHeader(code));
  return {
    scale: typeof s.scale === "number" ? s.scale : null,
    caption: typeof s.caption === "string" ? s.caption : "",
    showCaption: s.showCaption !== false,
  };
}

export const SCALE_MIN = 10;
export const SCALE_MAX = 150;
export const MIN_WIDTH_PX = 50;

/** The stored scale for a width in pixels of the available width. */
export function scaleFromWidth(width: number, available: number): number {
  const kept = Math.max(MIN_WIDTH_PX, Math.min(width, available));
  return Math.max(SCALE_MIN, Math.min(SCALE_MAX, Math.round((kept / available) * 100)));
}

// ---------------------------------------------------------------- types

export const DIAGRAM_WORDS = [
  "graph",
  "flowchart",
  "sequenceDiagram",
  "classDiagram",
  "gantt",
  "pie",
  "erDiagram",
  "journey",
  "gitgraph",
  "stateDiagram",
  "mindmap",
  "timeline",
  "requirementDiagram",
  "quadrantChart",
  "xyChart",
  "sankey",
  "block",
  "kanban",
  "architecture",
  "ishikawa",
  "treemap",
  "venn",
  "wardley",
] as const;

const TYPE_LINE = new RegExp(`^\\s*(${DIAGRAM_WORDS.join("|")})\\b`, "i");

/** The source without its header and without "%" lines. */
function meaningfulBody(code: string): string {
  const lines = code.split("\n");
  let start = 0;
  if (lines[0]?.trim() === "---") {
    const close = lines.findIndex((l, i) => i > 0 && l.trim() === "---");
    if (close > 0) start = close + 1;
  }
  return lines
    .slice(start)
    .filter((l) => !l.trimStart().startsWith("%"))
    .join("\n");
}

export function detectDiagramType(code: string): string | null {
  for (const line of meaningfulBody(code).split("\n")) {
    const m = TYPE_LINE.exec(line);
    if (!m) continue;
    return m[1].toLowerCase() === "graph" ? "flowchart" : m[1];
  }
  return null;
}

const SECTION_KEYS: Record<string, string> = {
  flowchart: "flowchart",
  sequenceDiagram: "sequence",
  classDiagram: "class",
  gantt: "gantt",
  pie: "pie",
  erDiagram: "er",
  stateDiagram: "state",
  mindmap: "mindmap",
  gitgraph: "gitGraph",
  journey: "journey",
};

export const sectionKeyOf = (type: string) => SECTION_KEYS[type] ?? type;

/** A choice: its value, and the text shown (a literal, or a key under `editor:mermaid.opt.`). */
export interface SettingOption {
  value: string;
  label?: string;
  labelKey?: string;
}

export type SettingKind =
  | { kind: "select"; options: ReadonlyArray<SettingOption> }
  | { kind: "switch" }
  | { kind: "number"; min: number; max: number; step: number };

export interface TypeSetting {
  key: string;
  labelKey: string;
  defaultValue: unknown;
  control: SettingKind;
}

const DIRECTIONS = [
  { value: "TB", labelKey: "TB" },
  { value: "LR", labelKey: "LR" },
  { value: "BT", labelKey: "BT" },
  { value: "RL", labelKey: "RL" },
];
const num = (min: number, max: number, step: number): SettingKind => ({ kind: "number", min, max, step });
const select = (...values: Array<string | SettingOption>): SettingKind => ({
  kind: "select",
  options: values.map((v) => (typeof v === "string" ? { value: v } : v)),
});
const s = (key: string, labelKey: string, defaultValue: unknown, control: SettingKind): TypeSetting => ({
  key,
  labelKey,
  defaultValue,
  control,
});

export const DIAGRAM_TYPE_SETTINGS: Readonly<Record<string, readonly TypeSetting[]>> = {
  flowchart: [
    s("curve", "curve", "basis", select("basis", "cardinal", "linear", "step", "stepBefore", "stepAfter")),
    s("rankDir", "rankDir", "TB", select(...DIRECTIONS)),
    s("defaultRenderer", "renderer", "dagre-wrapper", select("dagre-wrapper", "elk")),
    s("rankSpacing", "rankSpacing", 50, num(10, 200, 5)),
    s("nodeSpacing", "nodeSpacing", 50, num(10, 200, 5)),
    s("diagramPadding", "diagramPadding", 8, num(0, 40, 2)),
  ],
  sequenceDiagram: [
    s("hideUnusedParticipants", "hideUnusedParticipants", false, { kind: "switch" }),
    s("showSequenceNumbers", "showSequenceNumbers", false, { kind: "switch" }),
    s(
      "messageAlign",
      "messageAlign",
      "center",
      select(
        { value: "left", labelKey: "left" },
        { value: "center", labelKey: "center" },
        { value: "right", labelKey: "right" },
      ),
    ),
    s("actorMargin", "actorMargin", 10, num(0, 100, 5)),
    s("boxMargin", "boxMargin", 10, num(0, 100, 5)),
  ],
  gantt: [
    s("barHeight", "barHeight", 30, num(10, 80, 2)),
    s("barGap", "barGap", 4, num(0, 30, 1)),
    s(
      "axisFormat",
      "axisFormat",
      "%Y-%m-%d",
      select(
        { value: "%Y-%m-%d", label: "YYYY-MM-DD" },
        { value: "%m/%d/%Y", label: "MM/DD/YYYY" },
        { value: "%d-%m-%Y", label: "DD-MM-YYYY" },
        { value: "%y-%m-%d", label: "YY-MM-DD" },
        { value: "%m/%d/%y", label: "MM/DD/YY" },
        { value: "%d/%m/%y", label: "DD/MM/YY" },
        { value: "", labelKey: "none" },
      ),
    ),
    s("fontSize", "fontSize", 11, num(8, 24, 1)),
    s(
      "weekday",
      "weekday",
      "sunday",
      select({ value: "sunday", labelKey: "sunday" }, { value: "monday", labelKey: "monday" }),
    ),
    s("topAxis", "topAxis", false, { kind: "switch" }),
    s("leftPadding", "leftPadding", 75, num(20, 200, 5)),
  ],
  pie: [
    s("showData", "showData", true, { kind: "switch" }),
    s("textPosition", "textPosition", 0.75, num(0.1, 1, 0.05)),
  ],
  erDiagram: [
    s("layoutDirection", "layoutDirection", "TB", select(...DIRECTIONS)),
    s("minEntityWidth", "minEntityWidth", 100, num(50, 300, 10)),
    s("minEntityHeight", "minEntityHeight", 60, num(30, 200, 10)),
    s("nodeSpacing", "entitySpacing", 140, num(20, 300, 10)),
    s("rankSpacing", "rankSpacing", 80, num(20, 300, 10)),
    s("fontSize", "fontSize", 12, num(8, 24, 1)),
    s("entityPadding", "entityPadding", 16, num(4, 60, 2)),
    s("diagramPadding", "diagramPadding", 8, num(0, 40, 2)),
  ],
  mindmap: [s("padding", "padding", 10, num(2, 40, 2)), s("maxNodeWidth", "maxNodeWidth", 200, num(50, 600, 10))],
};

export const QUICK_SETTINGS: Readonly<Record<string, string>> = {
  flowchart: "rankDir",
  sequenceDiagram: "showSequenceNumbers",
  gantt: "barHeight",
  pie: "showData",
  erDiagram: "layoutDirection",
  mindmap: "padding",
};

export const DIAGRAM_THEMES = [
  "default",
  "dark",
  "forest",
  "neutral",
  "base",
  "neo",
  "neo-dark",
  "redux",
  "redux-dark",
  "redux-color",
  "redux-dark-color",
] as const;
export const DIAGRAM_LOOKS = ["", "classic", "handDrawn", "neo"] as const;

// ---------------------------------------------------------------- per-type settings

const DIRECTION_LINE = /^(\s*(?:graph|flowchart)[ \t]+)(TD|TB|LR|BT|RL)\b/i;
const PIE_SHOW_DATA = /^(\s*pie)[ \t]+showData\b[ \t]*/i;

export function getTypeSetting(code: string, type: string, key: string): unknown {
  if (type === "flowchart" && key === "rankDir") {
    const m = DIRECTION_LINE.exec(meaningfulBody(code));
    const dir = m?.[2].toUpperCase();
    return dir === "TD" || !dir ? "TB" : dir;
  }
  if (type === "pie" && key === "showData") return PIE_SHOW_DATA.test(meaningfulBody(code));
  const header = withoutComments(readDiagramHeader(code));
  const settings = isMapping(header.config) ? header.config : header;
  const section = settings[sectionKeyOf(type)];
  if (isMapping(section) && section[key] !== undefined) return section[key];
  const own = settings[type];
  return isMapping(own) ? own[key] : undefined;
}

function withBody(code: string, body: string): string {
  return code.slice(0, code.length - diagramBody(code).length) + body;
}

export function setTypeSetting(code: string, type: string, key: string, value: unknown): string {
  if (type === "flowchart" && key === "rankDir") {
    const upper = typeof value === "string" ? value.toUpperCase() : "";
    const dir = upper === "TB" || upper === "TD" ? "TD" : ["LR", "BT", "RL"].includes(upper) ? upper : null;
    const body = diagramBody(code);
    if (!dir || !DIRECTION_LINE.test(body)) return code;
    return withBody(
      code,
      body.replace(DIRECTION_LINE, (_all, head: string) => head + dir),
    );
  }
  if (type === "pie" && key === "showData") {
    const body = diagramBody(code);
    if (value === true) {
      if (PIE_SHOW_DATA.test(body)) return code;
      return withBody(
        code,
        body.replace(/^(\s*pie)\b[ \t]*/i, (_all, head: string, offset: number, whole: string) => {
          const next = whole[offset + _all.length];
          return next === undefined || next === "\n" ? `${head} showData` : `${head} showData `;
        }),
      );
    }
    return withBody(
      code,
      body.replace(PIE_SHOW_DATA, (all: string, head: string, offset: number, whole: string) => {
        const next = whole[offset + all.length];
        return next === undefined || next === "\n" ? head : `${head} `;
      }),
    );
  }
  const header = readDiagramHeader(code);
  const config: YamlRecord = isMapping(header.config) ? { ...header.config } : {};
  const sectionKey = sectionKeyOf(type);
  const section: YamlRecord = isMapping(config[sectionKey]) ? { ...(config[sectionKey] as YamlRecord) } : {};
  if (value === null || value === undefined) delete section[key];
  else section[key] = value;
  if (Object.values(section).some((v) => v !== null && v !== undefined)) config[sectionKey] = section;
  else delete config[sectionKey];
  if (type !== sectionKey) delete config[type];
  return writeDiagramSettings(code, config, header);
}
