// What the tree hands the conversion: bare addresses back to text, and (for
// a tree that crosses to the page from the parse worker) no source positions
// below the top level, which nothing after the tree build reads.

import type { Nodes as MdNode, Root } from "mdast";

const AUTOLINK_TEXT = /^(?:https?:\/\/|mailto:|www\.)/i;

/**
 * Bare addresses stay text (the view decorates them); `<…>` and `[…](…)`
 * stay links. Copies only the nodes on the way to a change, so a tree
 * shared with the parse cache is never altered.
 */
export function unwrapLiteralAutolinks<T extends MdNode>(node: T, source: string): T {
  if (!("children" in node)) return node;
  const kids = node.children as MdNode[];
  let out: MdNode[] | null = null;
  for (let i = 0; i < kids.length; i++) {
    const kid = kids[i];
    let next: MdNode = kid;
    if (kid.type === "link" && kid.children.length === 1 && kid.children[0].type === "text" && !kid.title) {
      const text = kid.children[0].value;
      const sameUrl = [text, "http://" + text, "https://" + text, "mailto:" + text].includes(kid.url);
      const looks = AUTOLINK_TEXT.test(text) || text.includes("@");
      const start = kid.position?.start.offset;
      const lead = start === undefined ? "" : source[start];
      if (sameUrl && looks && lead !== "<" && lead !== "[")
        next = { type: "text", value: text, position: kid.position };
    }
    if (next === kid) next = unwrapLiteralAutolinks(kid, source);
    if (next !== kid && !out) out = kids.slice(0, i);
    if (out) out.push(next);
  }
  if (!out) return node;
  // Neighbouring texts are joined so that the document holds one text run.
  for (let i = out.length - 1; i > 0; i--) {
    const a = out[i - 1];
    const b = out[i];
    if (a.type === "text" && b.type === "text") {
      out.splice(i - 1, 2, {
        type: "text",
        value: a.value + b.value,
        position: a.position && b.position ? { start: a.position.start, end: b.position.end } : undefined,
      });
    }
  }
  return { ...node, children: out };
}

/** Removes `position` from every node below `node` (the node keeps its own). */
export function dropInnerPositions(node: MdNode): void {
  if (!("children" in node)) return;
  for (const kid of node.children as MdNode[]) {
    delete kid.position;
    dropInnerPositions(kid);
  }
}

/**
 * Readies a tree for the page: literal autolinks unwrapped against the text
 * it was built from, and only the top-level children's positions kept (block
 * fidelity maps those to lines). Fewer objects make the copy to the page and
 * the page's hold on the tree cheaper.
 */
export function readyForPage(tree: Root, source: string): Root {
  tree.children = tree.children.map((child) => {
    const next = unwrapLiteralAutolinks(child, source);
    dropInnerPositions(next);
    return next;
  });
  return tree;
}
