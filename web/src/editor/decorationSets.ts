// Decoration sets over long documents. `DecorationSet.create` finds each
// top-level block's decorations by going over every decoration given, for
// every block: over a document of tens of thousands of blocks with
// thousands of decorations that is a quadratic walk (a few hundred
// milliseconds at 5 MB). Here the decorations are sorted once and handed to
// their blocks in one walk; each block's part is made by the library, so the
// set is the one `create` makes.
import type { Node } from "prosemirror-model";
import { DecorationSet, type Decoration } from "prosemirror-view";

/** The library's own constructor: local decorations sorted by position, and [from, to, set] of each child. */
const MadeSet = DecorationSet as unknown as new (
  local: Decoration[],
  children: (number | DecorationSet)[],
) => DecorationSet;

/**
 * A set of node decorations on top-level blocks only. The view asks a set,
 * for each child it draws, for the decorations inside that child, and the
 * library's set goes over all of its own for every child looking for inline
 * ones over it: over a long document's top level (tens of thousands of
 * blocks, a hundred decorations) that was most of each update of the view.
 * None of these is ever inside a child, so the answer is at once none.
 */
class TopLevelDecorations extends MadeSet {
  override forChild(): DecorationSet {
    return DecorationSet.empty;
  }
}

/**
 * The set of node decorations on top-level blocks, sorted by position (the
 * array is consumed). Such a set holds them all at its top and none below,
 * so it is made without `DecorationSet.create`'s walk over every block.
 */
export function topLevelSet(decorations: Decoration[]): DecorationSet {
  if (!decorations.length) return DecorationSet.empty;
  return new TopLevelDecorations(
    decorations.sort((a, b) => a.from - b.from || a.to - b.to),
    [],
  );
}

const asTopLevel = new WeakMap<DecorationSet, DecorationSet>();

/**
 * A set of node decorations on top-level blocks, as `topLevelSet` makes it
 * (one mapped through a change is the library's own again), for the view.
 */
export function topLevelForView(set: DecorationSet): DecorationSet {
  if (set === DecorationSet.empty || set instanceof TopLevelDecorations) return set;
  let made = asTopLevel.get(set);
  if (!made) asTopLevel.set(set, (made = topLevelSet(set.find())));
  return made;
}

/** A decoration moved to other positions, keeping its kind (the library's own copy). */
const moved = (deco: Decoration, from: number, to: number) =>
  (deco as unknown as { copy(from: number, to: number): Decoration }).copy(from, to);

/** `DecorationSet.create(doc, decorations)`, in time linear in the document's top level. */
export function decorationSetOf(doc: Node, decorations: readonly Decoration[]): DecorationSet {
  if (!decorations.length) return DecorationSet.empty;
  const sorted = [...decorations].sort((a, b) => a.from - b.from || a.to - b.to);
  const children: (number | DecorationSet)[] = [];
  let i = 0;
  let local = false;
  doc.forEach((child, offset) => {
    const end = offset + child.nodeSize;
    const inside: Decoration[] = [];
    for (; i < sorted.length && sorted[i].from < end; i++) {
      const deco = sorted[i];
      if (deco.from > offset && deco.to < end && !child.isLeaf)
        inside.push(moved(deco, deco.from - offset - 1, deco.to - offset - 1));
      else local = true;
    }
    if (!inside.length) return;
    const set = DecorationSet.create(child, inside);
    if (set !== DecorationSet.empty) children.push(offset, end, set);
  });
  // One that is no block's (a node decoration on a top-level block, one at
  // the document's end) is left to the library, which checks it.
  if (local || i < sorted.length) return DecorationSet.create(doc, [...decorations]);
  return children.length ? new MadeSet([], children) : DecorationSet.empty;
}
