// The first fields of an article, taken from the document: its title (or
// its first heading), the default author and a digest of its text.
import { emptyFields, limitFields, LIMITS, cutCodePoints, type ArticleFields, type LimitedField } from "./article";

export type TitleSource = "document" | "heading" | "none";

export interface Seed {
  fields: ArticleFields;
  titleSource: TitleSource;
  truncated: LimitedField[];
}

function withoutFrontMatter(markdown: string): string {
  const m = /^(?:\uFEFF)?---[ \t]*\r?\n[\s\S]*?\r?\n(?:---|\.\.\.)[ \t]*(?:\r?\n|$)/.exec(markdown);
  return m ? markdown.slice(m[0].length) : markdown;
}

/** A heading's or line's text without Markdown: links and images as their text, no code or emphasis marks, entities as spaces. */
function plainLine(line: string): string {
  return line
    .replace(/!?\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/!?\[([^\]]*)\]\[[^\]]*\]/g, "$1")
    .replace(/`+/g, "")
    .replace(/\*\*|__|~~|\*|_/g, "")
    .replace(/&(?:#\d+|#x[0-9a-f]+|[a-z][a-z0-9]*);/gi, " ")
    .trim();
}

/** The first heading outside fenced code, else the first plain line; null when there is none. */
export function titleFromMarkdown(markdown: string): string | null {
  let fence: string | null = null;
  let firstLine: string | null = null;
  for (const line of withoutFrontMatter(markdown).split(/\r?\n/)) {
    const opener = /^\s{0,3}(`{3,}|~{3,})/.exec(line);
    if (fence) {
      if (opener && opener[1]![0] === fence[0] && opener[1]!.length >= fence.length) fence = null;
      continue;
    }
    if (opener) {
      fence = opener[1]!;
      continue;
    }
    const heading = /^\s{0,3}#{1,6}\s+(.*?)(?:\s+#+\s*)?$/.exec(line);
    if (heading) {
      const text = plainLine(heading[1]!);
      if (text) return text;
      continue;
    }
    if (firstLine !== null || !line.trim()) continue;
    if (/^\s*(?:[-*+]|\d+[.)])\s/.test(line) || /^\s*>/.test(line) || /^\s*\|/.test(line) || /^\s*---+\s*$/.test(line))
      continue;
    const text = plainLine(line);
    if (text) firstLine = text;
  }
  return firstLine;
}

/** The seed of the publish dialog for a document. */
export function seedFromDocument(input: {
  title: string;
  markdown: string;
  plainText: string;
  defaultAuthor: string;
}): Seed {
  let title = input.title.replace(/\.(?:md|markdown)$/i, "").trim();
  let titleSource: TitleSource = "document";
  if (!title) {
    const found = titleFromMarkdown(input.markdown);
    title = found ?? "";
    titleSource = found ? "heading" : "none";
  }
  const digest = cutCodePoints(input.plainText.replace(/\s+/g, " ").trim(), LIMITS.digest);
  const { fields, truncated } = limitFields({ ...emptyFields(), title, author: input.defaultAuthor.trim(), digest });
  return { fields, titleSource, truncated };
}
