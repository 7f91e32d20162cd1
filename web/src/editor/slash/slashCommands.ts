// The slash menu's commands, where each is offered, and the filter over
// their translated texts and keywords.
import type { Schema } from "prosemirror-model";
import type { EditorState } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { toggleLinkOrOpenTooltip, findAncestor, inTable } from "../commands";
import {
  hrAtBlockStart,
  insertTable3,
  liftItem,
  sinkItem,
  toBlockquote,
  toBulletList,
  toCodeBlock,
  toHeading,
  toMark,
  toOrderedList,
  toParagraph,
  toTaskList,
  type ViewAction,
} from "../completion/blockActions";
import { startEmojiCompletion } from "../emoji/emojiStore";
import { insertFootnoteReference } from "../footnotes/footnoteCommands";
import { insertActionFor, type InsertActionId } from "../insertActions";
import { insertTocBlock } from "../outline/tocCommands";
import { scopedLog } from "../../base/logger";
const log = scopedLog("SlashCommand");

export type SlashContext = "empty" | "content" | "list";
export type SlashCategory = "indent" | "heading" | "format" | "list" | "insert" | "ai" | "other";

export const CATEGORY_ORDER: readonly SlashCategory[] = [
  "indent",
  "heading",
  "format",
  "list",
  "insert",
  "ai",
  "other",
];

export interface SlashCommand {
  id: string;
  category: SlashCategory;
  /** Message keys. */
  label: string;
  description: string;
  preview: string;
  /** The label and the description are the user's own text, not message keys. */
  literal?: boolean;
  keywords?: readonly string[];
  contexts?: readonly SlashContext[];
  requiredNodes?: readonly string[];
  requiredMarks?: readonly string[];
  /** Offered only while this holds (inserts of features installed later). */
  available?: () => boolean;
  action: ViewAction;
}

const cmd = (
  id: string,
  category: SlashCategory,
  name: string,
  preview: string,
  action: ViewAction,
  extra: Partial<SlashCommand> = {},
): SlashCommand => ({
  id,
  category,
  label: `editor:slash.${name}.label`,
  description: `editor:slash.${name}.description`,
  preview,
  action,
  ...extra,
});

const insert = (id: InsertActionId): Pick<SlashCommand, "available" | "action"> => ({
  available: () => insertActionFor(id) !== null,
  action: (view: EditorView) => insertActionFor(id)?.(view) ?? false,
});

const EMPTY: SlashContext[] = ["empty"];
const CONTENT: SlashContext[] = ["content"];

export const BUILT_IN_SLASH_COMMANDS: readonly SlashCommand[] = [
  cmd("paragraph", "heading", "paragraph", "P", toParagraph, { contexts: EMPTY, requiredNodes: ["paragraph"] }),
  ...[1, 2, 3, 4, 5, 6].map((n) =>
    cmd(`heading-${n}`, "heading", `heading${n}`, `H${n}`, toHeading(n), {
      contexts: EMPTY,
      requiredNodes: ["heading"],
    }),
  ),
  cmd("bullet-list", "list", "bulletList", "•", toBulletList, { contexts: EMPTY, requiredNodes: ["bullet_list"] }),
  cmd("ordered-list", "list", "orderedList", "1.", toOrderedList, { contexts: EMPTY, requiredNodes: ["ordered_list"] }),
  cmd("task-list", "list", "taskList", "☐", toTaskList, {
    contexts: EMPTY,
    requiredNodes: ["bullet_list", "list_item"],
  }),
  cmd("blockquote", "insert", "blockquote", "\u201C", toBlockquote, { contexts: EMPTY, requiredNodes: ["blockquote"] }),
  cmd("code-block", "insert", "codeBlock", "<>", toCodeBlock, { contexts: EMPTY, requiredNodes: ["code_block"] }),
  cmd("divider", "insert", "divider", "—", hrAtBlockStart, { contexts: EMPTY, requiredNodes: ["hr"] }),
  cmd("table", "insert", "table", "⊞", insertTable3, { contexts: EMPTY, requiredNodes: ["table"] }),
  cmd("image", "insert", "image", "🖼", () => false, {
    contexts: ["empty", "content"],
    requiredNodes: ["image"],
    ...insert("image"),
  }),
  cmd("footnote", "insert", "footnote", "¹", (v) => insertFootnoteReference(v), {
    keywords: ["footnote", "fn", "注释"],
    requiredNodes: ["footnoteRef"],
  }),
  cmd("inline-math", "insert", "inlineMath", "𝑒", () => false, {
    keywords: ["math", "formula", "latex", "内联公式"],
    requiredNodes: ["inlineMath"],
    ...insert("inlineMath"),
  }),
  cmd("display-math", "insert", "displayMath", "∑", () => false, {
    keywords: ["math", "formula", "latex", "块级公式", "display"],
    requiredNodes: ["math"],
    ...insert("displayMath"),
  }),
  cmd("mermaid", "insert", "mermaid", "📊", () => false, {
    keywords: ["mermaid", "图", "chart", "diagram", "流程图"],
    requiredNodes: ["mermaid"],
    ...insert("mermaid"),
  }),
  cmd("toc", "insert", "toc", "☰", (v) => insertTocBlock(v, "cursor"), {
    contexts: EMPTY,
    keywords: ["toc", "目录", "outline", "大纲", "table of contents"],
    requiredNodes: ["toc"],
  }),
  cmd("emoji", "insert", "emoji", "😀", (v) => startEmojiCompletion(v), {
    keywords: ["emoji", "表情", "emoticon", "符号"],
  }),
  cmd("link", "insert", "link", "🔗", (v) => toggleLinkOrOpenTooltip(v.state, v.dispatch, v), {
    contexts: CONTENT,
    requiredMarks: ["link"],
  }),
  cmd("bold", "format", "bold", "B", toMark("strong"), { contexts: CONTENT, requiredMarks: ["strong"] }),
  cmd("italic", "format", "italic", "I", toMark("em"), { contexts: CONTENT, requiredMarks: ["em"] }),
  cmd("strike", "format", "strike", "S", toMark("strike_through"), {
    contexts: CONTENT,
    requiredMarks: ["strike_through"],
  }),
  cmd("code", "format", "code", "`", toMark("code"), { contexts: CONTENT, requiredMarks: ["code"] }),
  cmd("sup", "format", "sup", "x²", toMark("sup"), {
    contexts: CONTENT,
    keywords: ["superscript"],
    requiredMarks: ["sup"],
  }),
  cmd("sub", "format", "sub", "H₂", toMark("sub"), {
    contexts: CONTENT,
    keywords: ["subscript"],
    requiredMarks: ["sub"],
  }),
  cmd("highlight", "format", "highlight", "⬡", toMark("highlight"), {
    contexts: CONTENT,
    requiredMarks: ["highlight"],
  }),
  cmd("indent-list", "indent", "indentList", "→", sinkItem, { contexts: ["list"], requiredNodes: ["list_item"] }),
  cmd("dedent-list", "indent", "dedentList", "←", liftItem, { contexts: ["list"], requiredNodes: ["list_item"] }),
];

type Provider = () => SlashCommand[];
const providers = new Set<Provider>();

/** Plugins add commands (AI actions); answers the removal. */
export function addSlashCommands(provider: Provider): () => void {
  providers.add(provider);
  return () => void providers.delete(provider);
}

/** The built-in and the plugins' commands the schema can run, duplicates by id keeping the first. */
export function slashCommands(schema: Schema): SlashCommand[] {
  const all = [...BUILT_IN_SLASH_COMMANDS];
  for (const provider of providers) {
    try {
      all.push(...provider());
    } catch (error) {
      log.error("动态命令提供者执行失败:", error);
    }
  }
  const seen = new Set<string>();
  return all.filter((c) => {
    if (seen.has(c.id)) return false;
    seen.add(c.id);
    return (
      (c.requiredNodes ?? []).every((n) => schema.nodes[n]) &&
      (c.requiredMarks ?? []).every((m) => schema.marks[m]) &&
      (c.available?.() ?? true)
    );
  });
}

/** Where the menu opened: in a list item, an empty text block, or text with content (the slash text not counted). */
export function slashContext(
  state: EditorState,
  slashFrom: number | null,
): { context: SlashContext; blockHasContent: boolean } {
  const { $from } = state.selection;
  const block = $from.parent;
  const typed = slashFrom === null ? 0 : state.selection.from - slashFrom;
  const blockHasContent = block.content.size - typed > 0;
  if (findAncestor($from, (n) => n.type === state.schema.nodes.list_item)) return { context: "list", blockHasContent };
  return { context: blockHasContent ? "content" : "empty", blockHasContent };
}

const TABLE_DROPPED = new Set(["code-block", "blockquote", "divider"]);

/** The commands offered in that place, sorted by category order. */
export function commandsFor(state: EditorState, slashFrom: number | null): SlashCommand[] {
  const { context, blockHasContent } = slashContext(state, slashFrom);
  const table = inTable(state);
  const base = (c: SlashCommand) => !c.contexts || c.contexts.includes(context);
  // In a list item: the content commands when its block has text, else the paragraph command.
  const inList = (c: SlashCommand) =>
    context === "list" && (blockHasContent ? !!c.contexts?.includes("content") : c.id === "paragraph");
  const shown = slashCommands(state.schema).filter((c) => {
    if (!base(c) && !inList(c)) return false;
    return !(table && (c.category === "heading" || c.category === "list" || TABLE_DROPPED.has(c.id)));
  });
  return shown.sort((a, b) => CATEGORY_ORDER.indexOf(a.category) - CATEGORY_ORDER.indexOf(b.category));
}

/** A command's label or description as shown: translated, or as it stands for a literal one. */
export function slashText(command: SlashCommand, text: string, t: (key: string) => string): string {
  return command.literal || !text ? text : t(text);
}

/** Commands whose translated label or description, or a keyword, holds the filter (any case). */
export function filterCommands(
  commands: readonly SlashCommand[],
  filter: string,
  t: (key: string) => string,
): SlashCommand[] {
  const f = filter.trim().toLowerCase();
  if (!f) return [...commands];
  return commands.filter(
    (c) =>
      slashText(c, c.label, t).toLowerCase().includes(f) ||
      slashText(c, c.description, t).toLowerCase().includes(f) ||
      (c.keywords ?? []).some((k) => k.toLowerCase().includes(f)),
  );
}
