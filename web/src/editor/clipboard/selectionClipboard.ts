// The editor's own clipboard entries (context menu): copying or cutting the
// selection, copying it as Markdown or plain text, and pasting the system
// clipboard's text as Markdown or as plain text.
import { DOMSerializer, Slice, type Node } from "prosemirror-model";
import type { EditorView } from "prosemirror-view";
import { pageMessage } from "../../base/pageMessage";
import { translate } from "../../i18n";
import { showNotice } from "../../ui/actions";
import { sessionOfView } from "../viewSessions";
import { copyToClipboardAction, type CopyPayload as ClipboardPayload } from "./clipboard";
import { scopedLog } from "../../base/logger";
const log = scopedLog("clipboard");

function selectionDoc(view: EditorView): Node {
  const { state } = view;
  const slice = state.selection.content();
  return (
    state.schema.topNodeType.createAndFill(null, slice.content) ??
    state.schema.topNodeType.create(
      null,
      state.schema.nodes.paragraph.create(
        null,
        state.schema.text(state.doc.textBetween(state.selection.from, state.selection.to, "\n")),
      ),
    )
  );
}

function plainOf(view: EditorView): string {
  const { from, to } = view.state.selection;
  return view.state.doc.textBetween(from, to, "\n\n", " ");
}

function markdownOf(view: EditorView): string {
  const written = sessionOfView(view)?.writeDetached(selectionDoc(view));
  if (!written || written.degraded) return plainOf(view);
  return written.markdown.trim() + "\n";
}

/** The payload of a copy: the selection's plain text and HTML. */
export function selectionPayload(view: EditorView): ClipboardPayload {
  const holder = document.createElement("div");
  holder.appendChild(
    DOMSerializer.fromSchema(view.state.schema).serializeFragment(view.state.selection.content().content),
  );
  return { text: plainOf(view), html: holder.innerHTML };
}

function holdsToc(view: EditorView): boolean {
  let found = false;
  const { from, to } = view.state.selection;
  view.state.doc.nodesBetween(from, to, (node) => {
    if (node.type.name === "toc") found = true;
    return !found;
  });
  return found;
}

/** Copies (or cuts) the selection; a cut deletes only while the selection is still the one copied. */
export async function copySelection(view: EditorView, cut: boolean): Promise<boolean> {
  if (view.state.selection.empty) return false;
  const { doc, selection } = view.state;
  const payload = selectionPayload(view);
  const copied = await copyToClipboardAction({
    label: translate("editor:clipboard.copying"),
    doneTitle: translate(cut ? "editor:contextMenu.cutDone" : "editor:contextMenu.copied"),
    doneDescription: holdsToc(view) ? translate("editor:clipboard.tocExternalAnchorHint") : undefined,
    payload: () => payload,
  });
  if (copied && cut && view.state.doc === doc && view.state.selection.eq(selection))
    view.dispatch(view.state.tr.deleteSelection().scrollIntoView());
  view.focus();
  return copied;
}

function copyText(view: EditorView, text: () => string, label: string, done: string): boolean {
  if (view.state.selection.empty) return false;
  const payload = { text: text() };
  void copyToClipboardAction({ label: translate(label), doneTitle: translate(done), payload: () => payload });
  return true;
}

export const copyMarkdownOfSelection = (view: EditorView) =>
  copyText(view, () => markdownOf(view), "editor:clipboard.copyingMarkdown", "editor:clipboard.copiedMarkdown");

export const copyPlainTextOfSelection = (view: EditorView) =>
  copyText(view, () => plainOf(view), "editor:clipboard.copyingPlain", "editor:clipboard.copiedPlain");

/** Parses the text as Markdown and inserts it at the selection; plain paragraphs when parsing fails. */
export async function pasteMarkdown(view: EditorView, text: string): Promise<void> {
  const session = sessionOfView(view);
  try {
    if (!session) throw new Error("no session");
    const result = await session.parseDetached(text);
    if (result.degraded) throw new Error("degraded");
    const content = result.doc.content;
    const openStart = content.firstChild?.isTextblock ? 1 : 0;
    const openEnd = content.lastChild?.isTextblock ? 1 : 0;
    view.dispatch(view.state.tr.replaceSelection(new Slice(content, openStart, openEnd)).scrollIntoView());
  } catch {
    view.pasteText(text);
  }
}

/** Text pasted literally in code, as Markdown elsewhere; nothing for empty text. */
export async function pasteClipboardText(view: EditorView, text: string): Promise<void> {
  if (!text) return;
  if (view.state.selection.$from.parent.type.spec.code) {
    view.dispatch(view.state.tr.insertText(text).scrollIntoView());
    return;
  }
  await pasteMarkdown(view, text);
}

async function readClipboard(): Promise<string | null> {
  try {
    return await navigator.clipboard.readText();
  } catch (error) {
    log.warn("剪贴板读取失败:", error);
    void pageMessage.warning(translate("editor:contextMenu.clipboardReadFailed"));
    return null;
  }
}

export async function pasteFromClipboard(view: EditorView, plain: boolean): Promise<void> {
  const text = await readClipboard();
  if (text === null) return;
  if (plain) view.pasteText(text);
  else await pasteClipboardText(view, text);
  view.focus();
  showNotice({
    level: "success",
    title: translate(plain ? "editor:contextMenu.pasteAsPlainDone" : "editor:contextMenu.pasted"),
  });
}
