// The assistant's actions: the nine built-in ones, the user's own from the
// preference, and the overrides of built-in prompts.
import { getPreference, type AiPreferences } from "../preferences/preferences";

export type AiSurface = "slash" | "toolbar" | "context-menu";
export const AI_SURFACES: readonly AiSurface[] = ["slash", "toolbar", "context-menu"];

export interface AiAction {
  id: string;
  labelKey?: string;
  label?: string;
  descriptionKey?: string;
  icon?: string;
  surfaces: AiSurface[];
  requiresSelection: boolean;
  systemPrompt: string;
  userPromptTemplate: string;
  temperature?: number;
}

export interface AiActionOverride {
  systemPrompt?: string;
  userPromptTemplate?: string;
  temperature?: number;
}

const FENCE = "```";

const builtIn = (
  id: string,
  name: string,
  surfaces: AiSurface[],
  requiresSelection: boolean,
  temperature: number,
  system: string[],
  template: string,
): AiAction => ({
  id,
  labelKey: `editor:ai.action.${name}`,
  descriptionKey: `editor:ai.action.${name}Desc`,
  icon: "ai",
  surfaces,
  requiresSelection,
  systemPrompt: system.join("\n"),
  userPromptTemplate: template,
  temperature,
});

const EDIT: AiSurface[] = ["toolbar", "context-menu"];

export const AI_ACTIONS: readonly AiAction[] = [
  builtIn(
    "polish",
    "polish",
    EDIT,
    true,
    0.3,
    [
      "You polish a selected passage of Markdown.",
      "Make it clearer, tighter and better flowing without changing its meaning.",
      "Preserve emphasis, links, inline code and math exactly where they add value.",
      "Return ONLY the polished passage.",
    ],
    "Polish this passage:\n\n{{selection}}",
  ),
  builtIn(
    "dialectize",
    "dialectize",
    EDIT,
    true,
    0.2,
    [
      "You convert plain Markdown into this editor's own Markdown dialect.",
      "Follow the dialect specification provided below EXACTLY.",
      "Never invent syntax that is not listed in the specification.",
      "Return ONLY the converted passage.",
    ],
    "Convert this passage into the editor dialect:\n\n{{selection}}",
  ),
  builtIn(
    "expand",
    "expand",
    EDIT,
    true,
    0.5,
    [
      "You expand the selected passage with more detail, examples, or elaboration.",
      "Preserve the original meaning, language, and tone.",
      "Return ONLY the expanded passage — no preamble, no quotes.",
    ],
    "Expand the following passage with more detail and concrete examples:\n\n{{selection}}",
  ),
  builtIn(
    "prose-to-table",
    "proseToTable",
    EDIT,
    true,
    0.3,
    [
      "You convert the selected prose into a well-structured Markdown table.",
      "Use the editor dialect provided below EXACTLY (standard pipe tables).",
      "Choose the most useful columns; keep the meaning intact.",
      "Return ONLY the table — no preamble.",
    ],
    "Convert the following prose into a Markdown table:\n\n{{selection}}",
  ),
  builtIn(
    "table-to-mermaid",
    "tableToMermaid",
    EDIT,
    true,
    0.3,
    [
      "You convert the selected Markdown table into a Mermaid diagram.",
      "Pick the most fitting diagram type (flowchart, sequence, or class).",
      "Use the editor dialect provided below EXACTLY.",
      `Output ONLY a fenced ${FENCE}mermaid code block — no preamble.`,
    ],
    "Convert the following Markdown table into a Mermaid diagram:\n\n{{selection}}",
  ),
  builtIn(
    "footnote",
    "footnote",
    EDIT,
    true,
    0.3,
    [
      "You turn the selected passage into a footnote using the editor dialect.",
      "Keep the original text, append a [^1] reference right after it,",
      'then add the footnote definition "[^1]: ..." below the passage.',
      "Return ONLY the rewritten passage — no preamble.",
    ],
    "Turn the following selected text into a footnote:\n\n{{selection}}",
  ),
  builtIn(
    "continue",
    "continue",
    ["slash", "toolbar"],
    false,
    0.6,
    [
      "You continue the user writing from the cursor position.",
      "Match the existing voice, language, and style exactly when some text is already present.",
      "Output ONLY the continuation text so it flows directly after the cursor — no preamble, no quotes.",
    ],
    [
      "Continue writing from the cursor.",
      "",
      "Document title: {{title}}",
      "Current section path: {{headingPath}}",
      "",
      "The current paragraph is:",
      "",
      "{{block}}",
      "",
      "Preceding context:",
      "",
      "{{before}}",
      "",
      "Output only the new text that follows the cursor (no preamble, no quotes):",
    ].join("\n"),
  ),
  builtIn(
    "shorten",
    "shorten",
    EDIT,
    true,
    0.3,
    [
      "You shorten the selected passage while keeping its core meaning and key points.",
      "Cut filler, redundant phrasing, and repetition. Keep the original language and tone.",
      "Return ONLY the shortened passage — no preamble, no quotes.",
    ],
    "Shorten this passage:\n\n{{selection}}",
  ),
  builtIn(
    "proofread",
    "proofread",
    EDIT,
    true,
    0.2,
    [
      "You proofread the selected passage.",
      "Fix grammar, spelling, punctuation, and awkward phrasing.",
      "Do NOT change the meaning, style, or voice. Return ONLY the corrected passage — no preamble, no explanations.",
    ],
    "Proofread this passage:\n\n{{selection}}",
  ),
];

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** A custom action of the preference in action form; null when it lacks an id, a label or a template. */
export function customActionOf(entry: unknown): AiAction | null {
  if (!isRecord(entry)) return null;
  const { id, label, userPromptTemplate } = entry;
  if (typeof id !== "string" || !id || typeof label !== "string" || typeof userPromptTemplate !== "string") return null;
  const surfaces = Array.isArray(entry.surfaces)
    ? AI_SURFACES.filter((s) => (entry.surfaces as unknown[]).includes(s))
    : [];
  return {
    id,
    label,
    ...(typeof entry.icon === "string" ? { icon: entry.icon } : {}),
    surfaces,
    requiresSelection: entry.requiresSelection !== false,
    systemPrompt: typeof entry.systemPrompt === "string" ? entry.systemPrompt : "",
    userPromptTemplate,
    ...(finite(entry.temperature) ? { temperature: entry.temperature } : {}),
  };
}

/** The action with its override's given fields laid over it. */
export function withOverride(action: AiAction, override: unknown): AiAction {
  if (!isRecord(override)) return action;
  return {
    ...action,
    ...(typeof override.systemPrompt === "string" ? { systemPrompt: override.systemPrompt } : {}),
    ...(typeof override.userPromptTemplate === "string" ? { userPromptTemplate: override.userPromptTemplate } : {}),
    ...(finite(override.temperature) ? { temperature: override.temperature } : {}),
  };
}

/** Built-in actions first, then the custom ones; a later id equal to an earlier one is ignored. */
export function listAiActions(
  surface?: AiSurface,
  ai: Pick<AiPreferences, "customActions"> = getPreference("ai"),
): AiAction[] {
  const all: AiAction[] = [...AI_ACTIONS];
  const custom = Array.isArray(ai.customActions) ? ai.customActions : [];
  for (const entry of custom) {
    const action = customActionOf(entry);
    if (action && !all.some((a) => a.id === action.id)) all.push(action);
  }
  return surface ? all.filter((a) => a.surfaces.includes(surface)) : all;
}

export function findAiAction(
  id: string,
  ai: Pick<AiPreferences, "customActions" | "actionOverrides"> = getPreference("ai"),
): AiAction | null {
  const action = listAiActions(undefined, ai).find((a) => a.id === id);
  if (!action) return null;
  const overrides = isRecord(ai.actionOverrides) ? ai.actionOverrides : {};
  return AI_ACTIONS.some((a) => a.id === id) ? withOverride(action, overrides[id]) : action;
}
