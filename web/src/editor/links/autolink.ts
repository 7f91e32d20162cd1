// Bare web and mail addresses in the text: the document keeps them as plain
// text, the view decorates them as links (Ctrl+click opens them, the link
// tooltip previews them, one command makes a real link of one).
import type { Node } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState } from "prosemirror-state";
import { Decoration, DecorationSet } from "prosemirror-view";
import { decorationSetOf } from "../decorationSets";
import { PerBlock } from "../perBlock";
import { bareAddressesIn, type BareAddress } from "../../markdown/bareAddresses";

export { bareAddressesIn, hrefOfBareAddress, type BareAddress } from "../../markdown/bareAddresses";

/** A bare address's place in the text, and where it leads. */
interface Found {
  from: number;
  to: number;
  href: string;
}

const decorationOf = ({ from, to, href }: Found, shift = 0) =>
  Decoration.inline(from + shift, to + shift, {
    class: "md-autolink",
    "data-editor": "link",
    "data-href": href,
    "data-editor-decoration": "true",
  });

function addressesOfTextblock(block: Node, start: number, out: Found[]): void {
  const link = block.type.schema.marks.link;
  block.forEach((child, offset) => {
    if (!child.isText || (link && link.isInSet(child.marks))) return;
    for (const a of bareAddressesIn(child.text ?? ""))
      out.push({ from: start + offset + a.from, to: start + offset + a.to, href: a.href });
  });
}

/** The addresses in the text blocks between two positions of a node's content (code not looked into). */
function addressesBetween(node: Node, from: number, to: number, shift: number, out: Found[]): Found[] {
  node.nodesBetween(from, to, (child, pos) => {
    if (child.type.spec.code) return false;
    if (!child.isTextblock) return true;
    addressesOfTextblock(child, shift + pos + 1, out);
    return false;
  });
  return out;
}

function decorateRange(doc: Node, from: number, to: number): Decoration[] {
  return addressesBetween(doc, from, to, 0, []).map((found) => decorationOf(found));
}

/** The addresses of each top-level block, from the block's start: looked for once for each block. */
const blockAddresses = new PerBlock<readonly Found[]>((block) => {
  if (block.type.spec.code) return [];
  const out: Found[] = [];
  if (block.isTextblock) addressesOfTextblock(block, 1, out);
  else addressesBetween(block, 0, block.content.size, 1, out);
  return out;
});

/** The decorations of a whole document, from each block's kept addresses. */
function decorateDocument(doc: Node): DecorationSet {
  const out: Decoration[] = [];
  doc.forEach((block, offset) => {
    for (const found of blockAddresses.of(block)) out.push(decorationOf(found, offset));
  });
  return decorationSetOf(doc, out);
}

export const autolinkKey = new PluginKey<DecorationSet>("autolinkDecoration");

/** The decorations; after a change only the text blocks it touched are looked at again. */
export function autolinkDecorationPlugin(): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: autolinkKey,
    warmUp: blockAddresses.warmUp,
    state: {
      init: (_config, state) => decorateDocument(state.doc),
      apply(tr, set) {
        if (!tr.docChanged) return set;
        let next = set.map(tr.mapping, tr.doc);
        const ranges: Array<[number, number]> = [];
        tr.mapping.maps.forEach((map, i) => {
          map.forEach((_oldFrom, _oldTo, newFrom, newTo) => {
            const rest = tr.mapping.slice(i + 1);
            ranges.push([rest.map(newFrom, -1), rest.map(newTo, 1)]);
          });
        });
        for (const [from, to] of ranges) {
          const $from = tr.doc.resolve(Math.max(0, Math.min(from, tr.doc.content.size)));
          const $to = tr.doc.resolve(Math.max(0, Math.min(to, tr.doc.content.size)));
          const start = $from.depth > 0 ? $from.start(1) - 1 : $from.pos;
          const end = $to.depth > 0 ? $to.end(1) + 1 : $to.pos;
          next = next.remove(next.find(start, end));
          next = next.add(tr.doc, decorateRange(tr.doc, start, end));
        }
        return next;
      },
    },
    props: { decorations: (state) => autolinkKey.getState(state) },
  });
}

/** The bare address under a position, with document positions, or null. */
export function bareAddressAt(state: EditorState, pos: number): BareAddress | null {
  const $pos = state.doc.resolve(pos);
  const block = $pos.parent;
  if (!block.isTextblock || block.type.spec.code) return null;
  const link = state.schema.marks.link;
  const start = $pos.start();
  let found: BareAddress | null = null;
  block.forEach((child, offset) => {
    if (found || !child.isText || (link && link.isInSet(child.marks))) return;
    for (const a of bareAddressesIn(child.text ?? "")) {
      const from = start + offset + a.from;
      const to = start + offset + a.to;
      if (pos >= from && pos <= to) found = { ...a, from, to };
    }
  });
  return found;
}
