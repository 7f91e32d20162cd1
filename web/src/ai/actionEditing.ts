// Editing the user's actions in the settings: the starting templates, the
// placeholders a template can use, and the rules that turn the action form
// and the override form into what the preference keeps.
import { AI_SURFACES, type AiActionOverride, type AiSurface } from "./actions";

export interface AiCapabilityTemplate {
  id: string;
  en: { system: string; template: string };
  zh: { system: string; template: string };
}

const capability = (
  id: string,
  enSystem: string,
  enTask: string,
  zhSystem: string,
  zhTask: string,
): AiCapabilityTemplate => ({
  id,
  en: { system: enSystem, template: `${enTask}\n\n{{selection}}` },
  zh: { system: zhSystem, template: `${zhTask}\n\n{{selection}}` },
});

export const AI_CAPABILITY_TEMPLATES: readonly AiCapabilityTemplate[] = [
  capability(
    "wechat",
    "You are a seasoned WeChat official-account writer.",
    "Rewrite the following into an engaging official-account style — short paragraphs, a hook opening, and a conversational but polished tone:",
    "你是一位资深的微信公众号作者。",
    "把下面内容改写成有吸引力的公众号风格——段落短小、开头有钩子、语气口语但不失精致：",
  ),
  capability(
    "tldr",
    "You write tight, high-signal summaries.",
    "Give a one-paragraph TL;DR of the following, capturing only the gist:",
    "你擅长写出精炼、高信息量的摘要。",
    "用一段话概括下面内容的要点，只保留核心意思：",
  ),
  capability(
    "translate",
    "You are a translator between Chinese and English.",
    "Translate the following into the other language (Chinese ↔ English). Keep Markdown formatting intact:",
    "你是中英文互译的翻译。",
    "把下面内容翻译为另一种语言（中文 ↔ 英文）。保持 Markdown 格式不变：",
  ),
  capability(
    "bullets",
    "You extract the essence into clear bullet points.",
    "Turn the following into a concise bullet list of its key points:",
    "你擅长把内容提炼成清晰的要点。",
    "把下面内容整理成简洁的要点列表，列出关键信息：",
  ),
  capability(
    "title",
    "You propose concise, click-worthy titles.",
    "Suggest 3 concise, attention-grabbing titles for the following text. Output only the titles, one per line:",
    "你擅长拟定简洁、吸引点击的标题。",
    "为下面文本想 3 个简洁、吸引注意的标题。只输出标题，每行一个：",
  ),
  capability(
    "summarize",
    "You condense text without losing key meaning.",
    "Summarize the following into a short paragraph:",
    "你能在不丢失关键信息的前提下压缩文本。",
    "把下面内容总结成一段简短的文字：",
  ),
];

/** The placeholders offered as buttons, with the key of each one's description. */
export const AI_PLACEHOLDERS: ReadonlyArray<{ text: string; descriptionKey: string }> = [
  { text: "{{selection}}", descriptionKey: "selection" },
  { text: "{{block}}", descriptionKey: "block" },
  { text: "{{title}}", descriptionKey: "title" },
  { text: "{{headingPath}}", descriptionKey: "headingPath" },
  { text: "{{before}}", descriptionKey: "before" },
  { text: "{{after}}", descriptionKey: "after" },
  { text: "{{frontmatter}}", descriptionKey: "frontmatter" },
  { text: "{{frontmatter.key}}", descriptionKey: "frontmatterKey" },
];

/** What the action form holds while it is edited. */
export interface AiActionDraft {
  /** The id of the action being edited; empty for a new one. */
  id: string;
  label: string;
  systemPrompt: string;
  userPromptTemplate: string;
  surfaces: AiSurface[];
  requiresSelection: boolean;
  temperature: number | null;
}

/** A custom action as the preference keeps it: the form's fields, a temperature only when one is given. */
export type AiCustomActionEntry = Omit<AiActionDraft, "temperature"> & { temperature?: number };

export function emptyActionDraft(): AiActionDraft {
  return {
    id: "",
    label: "",
    systemPrompt: "",
    userPromptTemplate: "",
    surfaces: ["context-menu"],
    requiresSelection: true,
    temperature: null,
  };
}

/** The surfaces that may be chosen: the slash menu only for actions that need no selection. */
export function allowedSurfaces(surfaces: readonly AiSurface[], requiresSelection: boolean): AiSurface[] {
  return AI_SURFACES.filter((s) => surfaces.includes(s) && !(requiresSelection && s === "slash"));
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/**
 * The custom actions with the draft saved into them: the edited id is kept,
 * a new action gets "custom:" + the time in base 36, and an action with the
 * same id is replaced in place. Null when the name or the template is blank.
 */
export function saveActionDraft(
  actions: readonly unknown[],
  draft: AiActionDraft,
  now = Date.now(),
): { actions: unknown[]; id: string } | null {
  const label = draft.label.trim();
  const template = draft.userPromptTemplate.trim();
  if (!label || !template) return null;
  const id = draft.id || `custom:${now.toString(36)}`;
  const entry: AiCustomActionEntry = {
    id,
    label,
    systemPrompt: draft.systemPrompt.trim(),
    userPromptTemplate: template,
    surfaces: allowedSurfaces(draft.surfaces, draft.requiresSelection),
    requiresSelection: draft.requiresSelection,
    ...(finite(draft.temperature) ? { temperature: draft.temperature } : {}),
  };
  const idOf = (a: unknown) => (typeof a === "object" && a !== null ? (a as { id?: unknown }).id : undefined);
  const at = actions.findIndex((a) => idOf(a) === id);
  const next = [...actions];
  if (at >= 0) next[at] = entry;
  else next.push(entry);
  return { actions: next, id };
}

/** The overrides with the given fields of one built-in action saved; no field left removes its override. */
export function saveOverride(
  overrides: Record<string, unknown>,
  actionId: string,
  fields: { systemPrompt: string; userPromptTemplate: string; temperature: number | null },
): Record<string, unknown> {
  const override: AiActionOverride = {};
  if (fields.systemPrompt.trim()) override.systemPrompt = fields.systemPrompt.trim();
  if (fields.userPromptTemplate.trim()) override.userPromptTemplate = fields.userPromptTemplate.trim();
  if (finite(fields.temperature)) override.temperature = fields.temperature;
  const next = { ...overrides };
  if (Object.keys(override).length > 0) next[actionId] = override;
  else delete next[actionId];
  return next;
}

/** The text with `insert` put over the range [start, end), and the caret after it. */
export function insertAtCaret(
  text: string,
  insert: string,
  start: number,
  end: number,
): { text: string; caret: number } {
  const from = Math.max(0, Math.min(start, text.length));
  const to = Math.max(from, Math.min(end, text.length));
  return { text: text.slice(0, from) + insert + text.slice(to), caret: from + insert.length };
}
