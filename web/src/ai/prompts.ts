// Building the two prompts of a run: the system prompt (global prefix, the
// action's prompt, the output rules, the editor's dialect) and the user
// prompt (the action's template with its placeholders filled in).

export interface RunContext {
  selection: string;
  block: string;
  before: string;
  after: string;
  headingPath: string[];
  title: string;
  frontmatter: Record<string, unknown>;
  docLength: number;
  inline: boolean;
}

/** A mark an editor plugin writes with Markdown syntax. */
export type DialectMark = { name: string; tag: string } | { name: string; open: string; close: string };

const LANGUAGE_NAMES: Record<string, string> = {
  "zh-CN": "Chinese (Simplified)",
  "zh-TW": "Chinese (Traditional)",
  en: "English",
  ja: "Japanese",
  ko: "Korean",
};

export const EMPTY_DOCUMENT_NOTE =
  "Note: the document is currently empty. Produce a single opening draft paragraph on a reasonable topic, then stop.";

const languageName = (code: string): string => LANGUAGE_NAMES[code] ?? "English";

/** The language the answer is asked for: the chosen one when known, else the interface's. */
export function outputLanguageName(outputLanguage: string, uiLanguage: string): string {
  if (outputLanguage && outputLanguage !== "follow-ui" && outputLanguage in LANGUAGE_NAMES)
    return languageName(outputLanguage);
  return languageName(uiLanguage);
}

const FALLBACK_MARK_LINES = [
  "- Highlight (<mark>): <mark>text</mark>",
  "- Superscript (<sup>): <sup>text</sup>",
  "- Subscript (<sub>): <sub>text</sub>",
  "- Keyboard (<kbd>): <kbd>text</kbd>",
  "- Underline (<u>): <u>text</u>",
];

export function dialectText(marks: readonly DialectMark[]): string {
  const markLines = marks.length
    ? marks.map((m) =>
        "tag" in m ? `- ${m.name} (<${m.tag}>): <${m.tag}>text</${m.tag}>` : `- ${m.name}: ${m.open}text${m.close}`,
      )
    : FALLBACK_MARK_LINES;
  return [
    "This editor uses its own Markdown dialect. When you produce formatted text, prefer this syntax:",
    "- Strikethrough: ~~text~~",
    "- Inline math: $E = mc^2$",
    "- Block math: $$ ... $$ on its own lines",
    "- Footnote: [^1] in the text, with a definition line [^1]: note text",
    "- Table of contents node: <!-- @node:toc --> on its own line",
    "",
    "Never output: images, raw HTML (except <sup> and <sub>), or YAML frontmatter.",
    "Keep standard Markdown (headings, lists, quotes, fenced code, tables) unchanged.",
    "",
    "Plugin-defined marks:",
    ...markLines,
  ].join("\n");
}

export interface SystemPromptInput {
  baseSystem: string;
  actionSystem: string;
  enforceOutputLanguage: boolean;
  language: string;
  dialect: string;
}

export function buildSystemPrompt(input: SystemPromptInput): string {
  const rules = [
    "Output rules:",
    "Return ONLY the replacement text. No preamble, no explanation, no trailing notes.",
    "Never wrap the answer in code fences.",
    "Never output images or raw HTML.",
    "Never output YAML frontmatter.",
    ...(input.enforceOutputLanguage ? [`Write the output in ${input.language}.`] : []),
  ].join("\n");
  const base = input.baseSystem.trim();
  return [...(base ? [base] : []), input.actionSystem, rules, `Dialect specification:\n${input.dialect}`].join("\n\n");
}

const PLACEHOLDER = /\{\{(selection|block|title|headingPath|before|after|frontmatter)(?:\.([\w.-]+))?\}\}/g;

function frontmatterValue(value: unknown): string {
  if (value === undefined || value === null) return "";
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  return JSON.stringify(value);
}

/**
 * The template with its placeholders replaced by their values as they are,
 * in one pass over the template: a value that itself holds a placeholder
 * (a selection containing "{{before}}") stays as written.
 */
export function expandTemplate(template: string, context: RunContext): string {
  return template.replace(PLACEHOLDER, (whole, name: string, key: string | undefined) => {
    if (key !== undefined) return name === "frontmatter" ? frontmatterValue(context.frontmatter[key]) : whole;
    switch (name) {
      case "selection":
        return context.selection;
      case "block":
        return context.block;
      case "title":
        return context.title;
      case "headingPath":
        return context.headingPath.length ? context.headingPath.join(" > ") : "(document root)";
      case "before":
        return context.before;
      case "after":
        return context.after;
      default:
        return JSON.stringify(context.frontmatter);
    }
  });
}

export function buildUserPrompt(template: string, context: RunContext, note: string | null): string {
  const text = expandTemplate(template, context);
  return note ? `${text}\n\n${note}` : text;
}
