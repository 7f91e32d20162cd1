// Heading ids and the table of contents of an export: every non-empty
// heading gets an id (its own, else the slug of its text, "-1", "-2"… for
// repeats), and the contents list links to them. Heading texts are
// document text: they are escaped wherever they go into markup.
import { slugify } from "../markdown";
import { escapeHtml } from "./html";

export interface ExportHeading {
  level: number;
  text: string;
  id: string;
}

const HEADINGS = "h1, h2, h3, h4, h5, h6";

/** Gives every heading with text under the root its id and answers the headings in document order. */
export function assignHeadingIds(root: ParentNode): ExportHeading[] {
  const used = new Map<string, number>();
  const headings: ExportHeading[] = [];
  for (const el of root.querySelectorAll<HTMLElement>(HEADINGS)) {
    const text = (el.textContent ?? "").trim();
    if (!text) continue;
    const base = el.getAttribute("id") || slugify(text);
    const seen = used.get(base) ?? 0;
    used.set(base, seen + 1);
    const id = seen === 0 ? base : `${base}-${seen}`;
    el.setAttribute("id", id);
    headings.push({ level: Number(el.tagName.slice(1)), text, id });
  }
  return headings;
}

interface TocNode {
  heading: ExportHeading;
  children: TocNode[];
}

/** The headings nested by level: each under the nearest earlier heading of a smaller level. */
export function tocTree(headings: readonly ExportHeading[]): TocNode[] {
  const roots: TocNode[] = [];
  const stack: TocNode[] = [];
  for (const heading of headings) {
    const node: TocNode = { heading, children: [] };
    while (stack.length && stack[stack.length - 1]!.heading.level >= heading.level) stack.pop();
    (stack.length ? stack[stack.length - 1]!.children : roots).push(node);
    stack.push(node);
  }
  return roots;
}

function listHtml(nodes: readonly TocNode[]): string {
  const items = nodes
    .map(
      (n) =>
        `<li><a href="#${escapeHtml(n.heading.id)}">${escapeHtml(n.heading.text)}</a>${n.children.length ? listHtml(n.children) : ""}</li>`,
    )
    .join("");
  return `<ul class="toc-list ravlomd-toc">${items}</ul>`;
}

/** The nested table of contents, or "" without headings. */
export function tocHtml(headings: readonly ExportHeading[]): string {
  return headings.length ? listHtml(tocTree(headings)) : "";
}
