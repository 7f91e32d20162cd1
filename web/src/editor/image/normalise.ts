// Keeps the two image nodes apart: an inline image left alone in its
// paragraph becomes a block image, and Backspace on a selected block image
// after a paragraph with text joins it to that paragraph as an inline image.
import type { Node, Schema } from "prosemirror-model";
import { NodeSelection, Plugin, PluginKey, TextSelection, type Command, type Transaction } from "prosemirror-state";
import { blockToInline, inlineToBlock } from "./sizes";

/** Transactions of the Backspace join: normalisation leaves them alone. */
export const FROM_BLOCK_IMAGE_MERGE = "fromBlockImageMerge";

const IMAGE_ATTRS = ["src", "alt", "title", "width", "height", "idbKey", "showAlt", "rawHash"] as const;

function pick(attrs: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(IMAGE_ATTRS.map((k) => [k, attrs[k]]));
}

/** The block image standing for an inline image (its link mark becoming the block's link). */
export function blockImageFrom(schema: Schema, image: Node): Node {
  const link = image.marks.find((m) => m.type.name === "link");
  const attrs = pick(image.attrs);
  return schema.nodes.blockImage!.create({
    ...attrs,
    width: inlineToBlock(attrs.width as string | null),
    height: inlineToBlock(attrs.height as string | null),
    href: link?.attrs.href ?? null,
    linkTitle: link?.attrs.title ?? null,
  });
}

/** The inline image standing for a block image (its link becoming a link mark). */
export function inlineImageFrom(schema: Schema, block: Node): Node {
  const attrs = pick(block.attrs);
  const marks =
    block.attrs.href && schema.marks.link
      ? [schema.marks.link.create({ href: block.attrs.href, title: block.attrs.linkTitle })]
      : [];
  return schema.nodes.image!.create(
    {
      ...attrs,
      width: blockToInline(attrs.width as string | null),
      height: blockToInline(attrs.height as string | null),
    },
    null,
    marks,
  );
}

/** The ranges of the final document the transactions touched. */
function changedRanges(trs: readonly Transaction[], size: number): Array<[number, number]> {
  let ranges: Array<[number, number]> = [];
  for (const tr of trs) {
    ranges = ranges.map(([a, b]) => [tr.mapping.map(a, -1), tr.mapping.map(b, 1)]);
    tr.mapping.maps.forEach((map, i) => {
      const later = tr.mapping.slice(i + 1);
      map.forEach((_a, _b, from, to) => ranges.push([later.map(from, -1), later.map(to, 1)]));
    });
  }
  return ranges.map(([a, b]) => [Math.max(0, Math.min(a, size)), Math.max(0, Math.min(b, size))]);
}

export function imageNormalisePlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("image-normalise"),
    appendTransaction(trs, _old, state) {
      const blockImage = state.schema.nodes.blockImage;
      if (!blockImage || !trs.some((tr) => tr.docChanged && !tr.getMeta(FROM_BLOCK_IMAGE_MERGE))) return null;
      const lone: Array<{ pos: number; image: Node }> = [];
      const seen = new Set<number>();
      for (const [from, to] of changedRanges(trs, state.doc.content.size)) {
        state.doc.nodesBetween(
          Math.max(0, from - 1),
          Math.min(state.doc.content.size, to + 1),
          (node, pos, parent, index) => {
            if (node.type.name !== "paragraph") return true;
            if (
              node.childCount === 1 &&
              node.firstChild!.type.name === "image" &&
              !seen.has(pos) &&
              parent?.canReplaceWith(index, index + 1, blockImage)
            ) {
              seen.add(pos);
              lone.push({ pos, image: node.firstChild! });
            }
            return false;
          },
        );
      }
      if (lone.length === 0) return null;
      const tr = state.tr;
      for (const { pos, image } of lone.sort((a, b) => b.pos - a.pos)) {
        const paragraph = tr.doc.nodeAt(pos)!;
        const selected = state.selection.from >= pos && state.selection.to <= pos + paragraph.nodeSize;
        tr.replaceWith(pos, pos + paragraph.nodeSize, blockImageFrom(state.schema, image));
        if (selected) tr.setSelection(NodeSelection.create(tr.doc, pos));
      }
      return tr;
    },
  });
}

/** Backspace on a selected block image right after a paragraph with content: the image joins its end. */
export const joinBlockImageBackward: Command = (state, dispatch) => {
  const sel = state.selection;
  if (!(sel instanceof NodeSelection) || sel.node.type.name !== "blockImage" || !state.schema.nodes.image) return false;
  const $pos = state.doc.resolve(sel.from);
  const index = $pos.index();
  if (index === 0) return false;
  const before = $pos.parent.child(index - 1);
  if (before.type.name !== "paragraph" || before.content.size === 0) return false;
  if (dispatch) {
    const end = sel.from - 1;
    const tr = state.tr.delete(sel.from, sel.to).insert(end, inlineImageFrom(state.schema, sel.node));
    tr.setSelection(TextSelection.create(tr.doc, end + 1));
    dispatch(tr.setMeta(FROM_BLOCK_IMAGE_MERGE, true).scrollIntoView());
  }
  return true;
};
