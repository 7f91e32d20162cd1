// Copying and cutting a whole table: its Markdown (written with the
// session's plugins) and its HTML, through the window's action runner.
import { DOMSerializer, type Node } from "prosemirror-model";
import type { EditorState } from "prosemirror-state";
import { isInTable as libIsInTable, selectedRect } from "prosemirror-tables";
import type { EditorView } from "prosemirror-view";
import { translate } from "../../i18n";
import { showNotice } from "../../ui/actions";
import { copyToClipboardAction } from "../clipboard/clipboard";
import { sessionOfView } from "../viewSessions";

/** The table around the selection: its node and position. */
function tableAround(state: EditorState): { node: Node; pos: number } | null {
  if (!libIsInTable(state)) return null;
  const rect = selectedRect(state);
  return { node: rect.table, pos: rect.tableStart - 1 };
}

/** Markdown and HTML of a table on its own. */
function tablePayload(view: EditorView, table: Node): { text: string; html: string } {
  let text: string;
  try {
    const doc = view.state.schema.topNodeType.create(null, table);
    const written = sessionOfView(view)?.writeDetached(doc);
    if (!written || written.degraded) throw written?.error ?? new Error("no session");
    text = written.markdown.trim() + "\n";
  } catch {
    text = table.textContent;
  }
  const holder = document.createElement("div");
  holder.appendChild(DOMSerializer.fromSchema(view.state.schema).serializeNode(table));
  return { text, html: holder.innerHTML };
}

export async function copyTable(view: EditorView | null | undefined): Promise<boolean> {
  if (!view) return false;
  const found = tableAround(view.state);
  if (!found) return false;
  view.focus();
  return copyToClipboardAction({
    label: translate("editor:clipboard.copying"),
    doneTitle: translate("editor:table.copiedTable"),
    payload: () => tablePayload(view, found.node),
  });
}

/** Copies the table; deletes it only when the document and selection are still those of the start. */
export async function cutTable(view: EditorView | null | undefined): Promise<boolean> {
  if (!view) return false;
  const found = tableAround(view.state);
  if (!found) return false;
  const { doc, selection } = view.state;
  const payload = tablePayload(view, found.node);
  const copied = await copyToClipboardAction({
    label: translate("editor:clipboard.copying"),
    doneTitle: translate("editor:table.copiedTable"),
    payload: () => payload,
  });
  if (!copied) return false;
  if (view.state.doc !== doc || !view.state.selection.eq(selection)) return false;
  view.dispatch(view.state.tr.delete(found.pos, found.pos + found.node.nodeSize).scrollIntoView());
  view.focus();
  showNotice({ level: "success", title: translate("editor:table.cutTableDone") });
  return true;
}
