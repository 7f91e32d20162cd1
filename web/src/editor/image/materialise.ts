// Moving the images a document keeps in the page's store into "assets"
// beside it, once the document has a folder. The records stay: undo, other
// documents and the clipboard may still point at them (see images/references).
import type { Node } from "prosemirror-model";
import type { EditorView } from "prosemirror-view";
import { extensionOf } from "../../ui/paths";
import { recordFileName } from "../../images/assetNaming";
import { imageDb, imageStorage } from "../../images/wiring";
import { PERSISTENCE_WRITE } from "../transactionMeta";

export type MaterialiseOutcome = { kind: "placed"; count: number } | { kind: "changed" };

function keptSources(doc: Node): Set<string> {
  const sources = new Set<string>();
  doc.descendants((node) => {
    if (
      (node.type.name === "image" || node.type.name === "blockImage") &&
      String(node.attrs.src ?? "").startsWith("idb://")
    )
      sources.add(node.attrs.src);
    return true;
  });
  return sources;
}

/**
 * Writes every kept image of the editor's document under the folder and
 * points its nodes at the files, outside the undo history. When the
 * document changed while the files were written, it is left as it is.
 */
export async function materialiseInView(view: EditorView, folder: string): Promise<MaterialiseOutcome> {
  const start = view.state.doc;
  const placed = new Map<string, string>();
  for (const src of keptSources(start)) {
    const id = src.slice("idb://".length);
    const record = await imageDb.get(id);
    if (!record) continue;
    const name = record.name && extensionOf(record.name) ? record.name : recordFileName(id, record.type);
    placed.set(
      src,
      await imageStorage.writeAsset(folder, new Uint8Array(await record.blob.arrayBuffer()), name, record.type),
    );
  }
  if (view.state.doc !== start) return { kind: "changed" };
  if (placed.size === 0) return { kind: "placed", count: 0 };
  const tr = view.state.tr;
  view.state.doc.descendants((node, pos) => {
    const to = placed.get(node.attrs.src);
    if ((node.type.name === "image" || node.type.name === "blockImage") && to)
      tr.setNodeMarkup(pos, undefined, { ...node.attrs, src: to, idbKey: null }, node.marks);
    return true;
  });
  view.dispatch(tr.setMeta("addToHistory", false).setMeta(PERSISTENCE_WRITE, true));
  return { kind: "placed", count: placed.size };
}
