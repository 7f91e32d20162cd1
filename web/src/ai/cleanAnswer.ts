// Cleaning a model's answer before it goes into the document: front matter,
// a wrapping fence, images and raw HTML are taken out.

const FRONT_MATTER = /^\s*---[ \t]*\n[\s\S]*?\n---[ \t]*(?:\n|$)/;
const FENCE_LINE = /^[ \t]{0,3}(`{3,}|~{3,})/;
const IMAGES = [/!\[[^\]]*\]\([^)]*\)/g, /!\[[^\]]*\]\[[^\]]*\]/g];
const TAG = /<\/?([A-Za-z][A-Za-z0-9-]*)(?:\s[^<>]*)?\/?>/g;

function closesFence(line: string, fence: string): boolean {
  const trimmed = line.trim();
  return trimmed.length >= fence.length && trimmed === fence[0]!.repeat(trimmed.length);
}

/** The content of an answer that is exactly one fenced block; null otherwise. */
function singleFenceContent(lines: string[]): string | null {
  const open = FENCE_LINE.exec(lines[0] ?? "");
  if (!open || lines.length < 2) return null;
  const fence = open[1]!;
  const last = lines.length - 1;
  if (!closesFence(lines[last]!, fence)) return null;
  for (let i = 1; i < last; i++) if (closesFence(lines[i]!, fence)) return null;
  return lines.slice(1, last).join("\n");
}

/**
 * `keptTags` are the tags that stay (sup, sub and those of the editor's
 * HTML-tag marks), lower case.
 */
export function cleanAiAnswer(answer: string, keptTags: readonly string[]): string {
  let text = answer.replace(/\r\n?/g, "\n").replace(FRONT_MATTER, "");
  const lines = text.trim().split("\n");
  const inner = singleFenceContent(lines);
  if (inner !== null) text = inner;
  else {
    const open = FENCE_LINE.exec(lines[0] ?? "");
    if (open && !lines.slice(1).some((line) => closesFence(line, open[1]!))) text = lines.slice(1).join("\n");
  }
  for (const image of IMAGES) text = text.replace(image, "");
  const kept = new Set(["sup", "sub", ...keptTags.map((t) => t.toLowerCase())]);
  text = text.replace(TAG, (tag, name: string) => (kept.has(name.toLowerCase()) ? tag : ""));
  return text.trim();
}
