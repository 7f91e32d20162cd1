// The document's TOC blocks from the outline panel and the slash menu:
// insert one, remove them all, and switch their export.
import { TextSelection } from "prosemirror-state";
import type { Node } from "prosemirror-model";
import type { EditorView } from "prosemirror-view";
import { insertBlockNode } from "../commands";

export interface TocStatus {
  hasToc: boolean;
  /** True only when every TOC block exports. */
  exportEnabled: boolean;
}

export const NO_TOC: TocStatus = Object.freeze({ hasToc: false, exportEnabled: false });
const EXPORTED: TocStatus = Object.freeze({ hasToc: true, exportEnabled: true });
const NOT_EXPORTED: TocStatus = Object.freeze({ hasToc: true, exportEnabled: false });

// Blocks are immutable: a top-level block's TOC blocks are looked for once,
// so after an edit only the blocks it replaced are looked into again.
const blockStatus = new WeakMap<Node, TocStatus>();

function statusOf(block: Node, toc: Node["type"]): TocStatus {
  if (block.type === toc) return block.attrs.exportEnabled === false ? NOT_EXPORTED : EXPORTED;
  if (block.isTextblock || block.isLeaf) return NO_TOC;
  const known = blockStatus.get(block);
  if (known) return known;
  let status = NO_TOC;
  block.descendants((node) => {
    if (node.type === toc)
      status = node.attrs.exportEnabled === false || status === NOT_EXPORTED ? NOT_EXPORTED : EXPORTED;
    return node.isBlock && !node.isTextblock;
  });
  blockStatus.set(block, status);
  return status;
}

/** Whether the document has TOC blocks and whether all of them export: one of three shared values. */
export function tocStatus(doc: Node): TocStatus {
  const toc = doc.type.schema.nodes.toc;
  if (!toc) return NO_TOC;
  let status = NO_TOC;
  doc.forEach((block) => {
    const own = statusOf(block, toc);
    if (own === NOT_EXPORTED || (own === EXPORTED && status === NO_TOC)) status = own;
  });
  return status;
}

/**
 * A TOC block with export on. "top": at the top of the document (after a
 * leading front-matter block), the cursor in the text block after it (a new
 * empty paragraph when there is none); "cursor": where the cursor is.
 */
export function insertTocBlock(view: EditorView, where: "top" | "cursor"): boolean {
  const { state } = view;
  const { toc, paragraph, yaml_frontmatter: frontmatter } = state.schema.nodes;
  if (!toc) return false;
  if (where === "cursor") {
    const at = insertBlockNode(view, toc.create({ exportEnabled: true }), { scrollIntoView: true });
    view.focus();
    return at >= 0;
  }
  const first = state.doc.firstChild;
  const at = first && frontmatter && first.type === frontmatter ? first.nodeSize : 0;
  const tr = state.tr.insert(at, toc.create({ exportEnabled: true }));
  const after = at + tr.doc.nodeAt(at)!.nodeSize;
  const next = tr.doc.nodeAt(after);
  if (!next || !next.isTextblock) tr.insert(after, paragraph.create());
  tr.setSelection(TextSelection.create(tr.doc, after + 1)).scrollIntoView();
  view.dispatch(tr);
  view.focus();
  return true;
}

/** Deletes every TOC block; an empty paragraph stays when the document would be empty. */
export function removeTocBlocks(view: EditorView): boolean {
  const { state } = view;
  const toc = state.schema.nodes.toc;
  if (!toc) return false;
  const found: Array<{ pos: number; size: number }> = [];
  state.doc.descendants((node, pos) => {
    if (node.type === toc) found.push({ pos, size: node.nodeSize });
    return node.isBlock && !node.isTextblock;
  });
  if (!found.length) return false;
  const tr = state.tr;
  for (const { pos, size } of found.reverse()) tr.delete(pos, pos + size);
  if (tr.doc.childCount === 0) tr.insert(0, state.schema.nodes.paragraph.create());
  view.dispatch(tr);
  return true;
}

export function setTocExport(view: EditorView, on: boolean): boolean {
  const { state } = view;
  const toc = state.schema.nodes.toc;
  if (!toc) return false;
  const tr = state.tr;
  state.doc.descendants((node, pos) => {
    if (node.type === toc && node.attrs.exportEnabled !== on)
      tr.setNodeMarkup(pos, undefined, { ...node.attrs, exportEnabled: on });
    return node.isBlock && !node.isTextblock;
  });
  if (tr.docChanged) view.dispatch(tr);
  return true;
}
