// Footnote references of a document and their numbering: after an edit the
// labels (`id`, written as `[^id]`) are 1, 2, 3 … in document order, the
// number each reference shows.
import type { Node, Schema } from "prosemirror-model";
import type { EditorState, Transaction } from "prosemirror-state";
import { createObservable } from "../../base/observable";

export interface FootnoteRef {
  pos: number;
  id: string;
  content: string;
  /** 1-based place in document order: the number shown. */
  ordinal: number;
}

/** The references in document order; `seen` is shown every other node the walk passes (not the text inside code). */
export function footnoteRefs(doc: Node, seen?: (node: Node) => void): FootnoteRef[] {
  const type = doc.type.schema.nodes.footnoteRef;
  const refs: FootnoteRef[] = [];
  if (!type && !seen) return refs;
  doc.descendants((node, pos) => {
    if (node.type !== type) seen?.(node);
    else
      refs.push({
        pos,
        id: String(node.attrs.id ?? ""),
        content: String(node.attrs.content ?? ""),
        ordinal: refs.length + 1,
      });
    return !node.type.spec.code;
  });
  return refs;
}

/** The default title of the footnote section, as the schema declares it. */
export function defaultFootnoteTitle(schema: Schema): string {
  return String(schema.nodes.footnoteMeta?.spec.attrs?.title?.default ?? "");
}

/** The next free numeric label: the largest numeric label + 1 (1 when none). */
export function nextFootnoteId(refs: readonly Pick<FootnoteRef, "id">[]): string {
  let max = 0;
  for (const ref of refs) if (/^\d+$/.test(ref.id)) max = Math.max(max, Number(ref.id));
  return String(max + 1);
}

/**
 * The numbering an edit needs, or null: the references are numbered 1, 2, 3 …
 * in document order, and every one whose label differs is relabelled (its
 * definition follows it when the document is written).
 */
export function numberFootnotes(
  state: EditorState,
  refs: readonly FootnoteRef[] = footnoteRefs(state.doc),
): Transaction | null {
  const stale = refs.filter((ref) => ref.id !== String(ref.ordinal));
  if (!stale.length) return null;
  const tr = state.tr;
  for (const ref of stale) {
    const node = state.doc.nodeAt(ref.pos);
    if (node?.type === state.schema.nodes.footnoteRef)
      tr.setNodeMarkup(ref.pos, undefined, { ...node.attrs, id: String(ref.ordinal) });
  }
  return tr.docChanged ? tr : null;
}

/** No section title without references, and at most one. */
export function cleanFootnoteMeta(state: EditorState, tr: Transaction, hasRefs: boolean): void {
  const meta = state.schema.nodes.footnoteMeta;
  if (!meta) return;
  const found: Array<{ pos: number; size: number }> = [];
  state.doc.forEach((node, pos) => {
    if (node.type === meta) found.push({ pos, size: node.nodeSize });
  });
  const remove = hasRefs ? found.slice(1) : found;
  for (const { pos, size } of remove.reverse()) tr.delete(tr.mapping.map(pos), tr.mapping.map(pos + size));
}

// ---------------------------------------------------------------- overlays

export interface FootnoteBubbleState {
  from: number;
  id: string;
  ordinal: number;
  content: string;
  clickX?: number;
  clickY?: number;
  source: "ref" | "def";
  /** A reference inserted just now: cancelling it removes it. */
  fresh?: boolean;
}

export interface FootnoteTitleState {
  rect: { top: number; left: number; bottom: number; right: number };
  title: string;
  metaPos: number | null;
}

export const footnoteBubble = createObservable<FootnoteBubbleState | null>(null);
export const footnoteTitleToolbar = createObservable<FootnoteTitleState | null>(null);
