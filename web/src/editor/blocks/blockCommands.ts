// What the block handle's menu does to one top-level block: insert an empty
// paragraph above or below, move, duplicate, convert to another kind of
// block, delete. Each is a command over the block at a position.
import { Fragment, type Node, type NodeType, type Schema } from "prosemirror-model";
import { NodeSelection, Selection, TextSelection, type Command, type Transaction } from "prosemirror-state";

export type ConvertTarget =
  | { type: "paragraph" }
  | { type: "heading"; level?: number }
  | { type: "blockquote" }
  | { type: "code_block" }
  | { type: "bullet_list" }
  | { type: "ordered_list" }
  | { type: "task_list" };

/** Blocks that never get a handle: front matter, tables (they have their own) and the hidden footnote node. */
export function takesHandle(node: Node): boolean {
  return !["yaml_frontmatter", "table", "footnoteMeta"].includes(node.type.name);
}

/** The top-level block starting at `pos`, or null. */
function blockAt(doc: Node, pos: number): { node: Node; index: number } | null {
  if (pos < 0 || pos >= doc.content.size) return null;
  const $pos = doc.resolve(pos);
  if ($pos.depth !== 0) return null;
  const node = doc.nodeAt(pos);
  return node ? { node, index: $pos.index() } : null;
}

/** Selects the block at `pos`: as a node when it can be, else the nearest text position. */
export function selectBlock(tr: Transaction, pos: number): Transaction {
  const node = tr.doc.nodeAt(pos);
  if (node && NodeSelection.isSelectable(node)) return tr.setSelection(NodeSelection.create(tr.doc, pos));
  return tr.setSelection(Selection.near(tr.doc.resolve(Math.min(pos + 1, tr.doc.content.size))));
}

export function insertParagraphNear(pos: number, where: "above" | "below"): Command {
  return (state, dispatch) => {
    const block = blockAt(state.doc, pos);
    if (!block) return false;
    const at = where === "above" ? pos : pos + block.node.nodeSize;
    if (dispatch) {
      const tr = state.tr.insert(at, state.schema.nodes.paragraph.create());
      dispatch(tr.setSelection(TextSelection.create(tr.doc, at + 1)).scrollIntoView());
    }
    return true;
  };
}

/** Moving up is impossible for the first block and below front matter; down for the last block. */
export function canMoveBlock(doc: Node, pos: number, direction: "up" | "down"): boolean {
  const block = blockAt(doc, pos);
  if (!block) return false;
  if (direction === "down") return block.index < doc.childCount - 1;
  if (block.index === 0) return false;
  return doc.child(block.index - 1).type.name !== "yaml_frontmatter";
}

export function moveBlock(pos: number, direction: "up" | "down"): Command {
  return (state, dispatch) => {
    if (!canMoveBlock(state.doc, pos, direction)) return false;
    const block = blockAt(state.doc, pos)!;
    if (dispatch) {
      // Taken out, the block goes back in on the other side of its neighbour.
      const neighbour = state.doc.child(block.index + (direction === "up" ? -1 : 1));
      const target = direction === "up" ? pos - neighbour.nodeSize : pos + neighbour.nodeSize;
      const tr = state.tr.delete(pos, pos + block.node.nodeSize).insert(target, block.node);
      dispatch(selectBlock(tr, target).scrollIntoView());
    }
    return true;
  };
}

export function duplicateBlock(pos: number): Command {
  return (state, dispatch) => {
    const block = blockAt(state.doc, pos);
    if (!block) return false;
    if (dispatch) {
      const at = pos + block.node.nodeSize;
      const tr = state.tr.insert(at, block.node.copy(block.node.content));
      dispatch(selectBlock(tr, at).scrollIntoView());
    }
    return true;
  };
}

/** Deletes the block; the only block of the document becomes an empty paragraph. */
export function deleteBlock(pos: number): Command {
  return (state, dispatch) => {
    const block = blockAt(state.doc, pos);
    if (!block) return false;
    if (dispatch) {
      const tr = state.tr;
      if (state.doc.childCount === 1) {
        tr.replaceWith(0, state.doc.content.size, state.schema.nodes.paragraph.create());
        tr.setSelection(TextSelection.create(tr.doc, 1));
      } else {
        tr.delete(pos, pos + block.node.nodeSize);
        tr.setSelection(Selection.near(tr.doc.resolve(Math.min(pos, tr.doc.content.size))));
      }
      dispatch(tr.scrollIntoView());
    }
    return true;
  };
}

// ---------------------------------------------------------------- converting

const isList = (node: Node) => node.type.name === "bullet_list" || node.type.name === "ordered_list";
const isTaskList = (node: Node) =>
  node.type.name === "bullet_list" && childrenOf(node).some((item) => item.attrs.checked !== null);

function childrenOf(node: Node): Node[] {
  const out: Node[] = [];
  node.forEach((child) => out.push(child));
  return out;
}

/** The inline content of a block: its text blocks' contents and inline nodes, in order, text blocks apart by a break. */
function inlineContentOf(node: Node, schema: Schema): Node[] {
  if (node.isTextblock) return childrenOf(node);
  const pieces: Node[][] = [];
  node.descendants((child) => {
    if (child.isTextblock) {
      pieces.push(childrenOf(child));
      return false;
    }
    if (child.isInline) {
      pieces.push([child]);
      return false;
    }
    return true;
  });
  const out: Node[] = [];
  pieces.forEach((piece, i) => {
    if (i > 0 && schema.nodes.hard_break) out.push(schema.nodes.hard_break.create());
    out.push(...piece);
  });
  return out;
}

function textOf(inline: Node[]): string {
  return inline.map((n) => (n.isText ? n.text : n.type.name === "hard_break" ? "\n" : "")).join("");
}

/** A text block of the type holding inline content (code blocks take its text). */
function textBlock(type: NodeType, attrs: Record<string, unknown> | null, inline: Node[], schema: Schema): Node {
  if (type.spec.code) {
    const text = textOf(inline);
    return type.create(attrs, text ? schema.text(text) : null);
  }
  const content: Node[] = [];
  for (const n of inline) {
    if (n.isText && n.text?.includes("\n")) {
      n.text.split("\n").forEach((line, i) => {
        if (i > 0 && schema.nodes.hard_break) content.push(schema.nodes.hard_break.create());
        if (line) content.push(schema.text(line, n.marks));
      });
    } else if (type.allowsMarks(n.marks)) content.push(n);
    else content.push(n.mark(n.marks.filter((m) => type.allowsMarkType(m.type))));
  }
  return type.createAndFill(attrs, content) ?? type.create(attrs);
}

/** One paragraph per list item (its first text block) or per text block of the node. */
function paragraphsOf(node: Node, schema: Schema): Node[] {
  const paragraph = schema.nodes.paragraph;
  const make = (inline: Node[]) => textBlock(paragraph, null, inline, schema);
  if (isList(node)) {
    return childrenOf(node).map((item) => {
      let first: Node | null = null;
      item.descendants((c) => {
        if (first) return false;
        if (c.isTextblock) {
          first = c;
          return false;
        }
        return true;
      });
      return make(first ? inlineContentOf(first, schema) : []);
    });
  }
  if (node.type.name === "blockquote") return childrenOf(node).map((child) => make(inlineContentOf(child, schema)));
  return [make(inlineContentOf(node, schema))];
}

function listOf(node: Node, type: NodeType, checked: boolean | null, schema: Schema): Node {
  const item = schema.nodes.list_item;
  const items = paragraphsOf(node, schema).map((p) => item.create({ checked }, p));
  return type.create(type.name === "ordered_list" ? { order: 1 } : null, Fragment.from(items));
}

/** The block converted, or null when it already is the target (or cannot be converted). */
export function convertedBlock(node: Node, target: ConvertTarget, schema: Schema): Node | null {
  const {
    paragraph,
    heading,
    blockquote,
    code_block: code,
    bullet_list: bullet,
    ordered_list: ordered,
    list_item: item,
  } = schema.nodes;
  switch (target.type) {
    case "paragraph":
    case "heading":
    case "code_block": {
      const type = target.type === "paragraph" ? paragraph : target.type === "heading" ? heading : code;
      if (!type) return null;
      const attrs = target.type === "heading" ? { level: Math.min(6, Math.max(1, target.level ?? 2)) } : null;
      if (node.type === type && (type !== heading || node.attrs.level === attrs!.level)) return null;
      return textBlock(type, attrs, inlineContentOf(node, schema), schema);
    }
    case "blockquote": {
      if (!blockquote) return null;
      if (node.type === blockquote) return textBlock(paragraph, null, inlineContentOf(node, schema), schema);
      return blockquote.create(null, Fragment.from(paragraphsOf(node, schema)));
    }
    case "bullet_list":
    case "ordered_list": {
      const type = target.type === "bullet_list" ? bullet : ordered;
      if (!type || !item) return null;
      if (node.type === type && !(type === bullet && isTaskList(node))) return null;
      if (isList(node)) {
        const items = childrenOf(node).map((i) =>
          i.attrs.checked === null ? i : item.create({ ...i.attrs, checked: null }, i.content),
        );
        return type.create(
          type === ordered ? { order: node.type === ordered ? node.attrs.order : 1 } : null,
          Fragment.from(items),
        );
      }
      return listOf(node, type, null, schema);
    }
    case "task_list": {
      if (!bullet || !item) return null;
      if (isList(node)) {
        if (isTaskList(node)) return null;
        const items = childrenOf(node).map((i) => item.create({ ...i.attrs, checked: false }, i.content));
        return bullet.create(null, Fragment.from(items));
      }
      return listOf(node, bullet, false, schema);
    }
  }
}

export function convertBlock(pos: number, target: ConvertTarget): Command {
  return (state, dispatch) => {
    const block = blockAt(state.doc, pos);
    if (!block) return false;
    const next = convertedBlock(block.node, target, state.schema);
    if (!next) return false;
    if (dispatch) {
      const tr = state.tr.replaceWith(pos, pos + block.node.nodeSize, next);
      dispatch(tr.setSelection(Selection.near(tr.doc.resolve(pos + 1))).scrollIntoView());
    }
    return true;
  };
}
