// Footnote references of a document and the rule that keeps their labels
// sound after an edit. A reference's label (its `id`, written as `[^id]`) is
// never changed in a block the edit did not touch, so untouched paragraphs
// and their definitions are written back as they stood; the number shown is
// the reference's place in document order.
import type { Node, Schema } from "prosemirror-model";
import type { EditorState, Transaction } from "prosemirror-state";
import { createObservable } from "../../base/observable";
import type { ChangedRange } from "../docChanges";

export interface FootnoteRef {
  pos: number;
  id: string;
  content: string;
  /** 1-based place in document order: the number shown. */
  ordinal: number;
}

export function footnoteRefs(doc: Node): FootnoteRef[] {
  const type = doc.type.schema.nodes.footnoteRef;
  const refs: FootnoteRef[] = [];
  if (!type) return refs;
  doc.descendants((node, pos) => {
    if (node.type === type) refs.push({ pos, id: String(node.attrs.id ?? ""), content: String(node.attrs.content ?? ""), ordinal: refs.length + 1 });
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

const hasLabel = (id: string) => id.trim() !== "" && id !== "auto" && id !== "null";

/**
 * The relabelling an edit needs, or null: a reference without a label
 * (a new one, or "auto") gets the next free number; references that share a
 * label but carry different notes keep it for the first one outside the
 * changed ranges (else the first) and every other gets the next free number.
 * References sharing a label and a note are one note cited twice.
 */
export function relabelFootnotes(state: EditorState, changed: readonly ChangedRange[]): Transaction | null {
  const refs = footnoteRefs(state.doc);
  if (!refs.length) return null;
  const inChange = (pos: number) => changed.some((r) => pos >= r.from - 1 && pos <= r.to);
  const owners = new Map<string, FootnoteRef>();
  for (const ref of refs) {
    if (!hasLabel(ref.id)) continue;
    const key = ref.id.toLowerCase();
    const owner = owners.get(key);
    if (!owner || (inChange(owner.pos) && !inChange(ref.pos))) owners.set(key, ref);
  }
  const relabel: FootnoteRef[] = refs.filter((ref) => {
    if (!hasLabel(ref.id)) return true;
    const owner = owners.get(ref.id.toLowerCase())!;
    return owner !== ref && owner.content !== ref.content;
  });
  if (!relabel.length) return null;
  const taken = refs.filter((r) => !relabel.includes(r));
  const tr = state.tr;
  for (const ref of relabel) {
    const id = nextFootnoteId(taken);
    taken.push({ ...ref, id });
    const node = state.doc.nodeAt(ref.pos)!;
    tr.setNodeMarkup(ref.pos, undefined, { ...node.attrs, id });
  }
  return tr;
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
