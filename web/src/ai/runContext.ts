// What a run reads from the editor: the target range with its Markdown, and
// the surrounding document that fills the template's placeholders.
import type { Node } from "prosemirror-model";
import type { EditorState } from "prosemirror-state";
import type { RunContext } from "./prompts";
import { loadYaml } from "../markdown";

export interface RunTarget {
  range: { from: number; to: number };
  /** The selection as Markdown when the run started. */
  originalText: string;
  /** Whether the range lies inside one text block. */
  inline: boolean;
}

const INLINE_IMAGE = /!\[[^\]]*\]\([^)]*\)/g;

/** The document's front matter as data; empty when there is none or it cannot be read. */
export function frontmatterOf(doc: Node): Record<string, unknown> {
  const first = doc.firstChild;
  if (!first || first.type.name !== "yaml_frontmatter") return {};
  try {
    const data = loadYaml(String(first.attrs.rawYaml ?? ""));
    return data && typeof data === "object" && !Array.isArray(data) ? (data as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** The texts of the headings that enclose `pos`, outermost first. */
export function headingPathAt(doc: Node, pos: number): string[] {
  const stack: Array<{ level: number; text: string }> = [];
  doc.forEach((child, offset) => {
    if (offset >= pos || child.type.name !== "heading") return;
    const level = Number(child.attrs.level) || 1;
    while (stack.length && stack[stack.length - 1]!.level >= level) stack.pop();
    stack.push({ level, text: child.textContent });
  });
  return stack.map((h) => h.text);
}

function titleOf(doc: Node, frontmatter: Record<string, unknown>): string {
  const fromMatter = frontmatter.title;
  if (typeof fromMatter === "string" && fromMatter.trim()) return fromMatter.trim();
  let title = "";
  doc.forEach((child) => {
    if (!title && child.type.name === "heading" && Number(child.attrs.level) === 1) title = child.textContent;
  });
  return title;
}

export function runTargetOf(state: EditorState, markdownOf: (state: EditorState) => string): RunTarget {
  const { from, to, $from, $to } = state.selection;
  return {
    range: { from, to },
    originalText: state.selection.empty ? "" : markdownOf(state),
    inline: $from.sameParent($to) && $from.parent.isTextblock,
  };
}

export function collectRunContext(state: EditorState, target: RunTarget, surround: number): RunContext {
  const { doc } = state;
  const { from, to } = target.range;
  const $from = doc.resolve(from);
  const frontmatter = frontmatterOf(doc);
  const before = doc.textBetween(0, from, "\n", "\n").trim();
  const after = doc.textBetween(to, doc.content.size, "\n", "\n").trim();
  return {
    selection: target.originalText.replace(INLINE_IMAGE, "![image]"),
    block: $from.parent.isTextblock ? $from.parent.textContent : "",
    before: surround > 0 ? before.slice(-surround) : "",
    after: after.slice(0, Math.max(0, surround)),
    headingPath: headingPathAt(doc, from),
    title: titleOf(doc, frontmatter),
    frontmatter,
    docLength: doc.textBetween(0, doc.content.size, "\n", "\n").length,
    inline: target.inline,
  };
}
