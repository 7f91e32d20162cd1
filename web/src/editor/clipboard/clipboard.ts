// Copying out of the editor and pasting into it: the clipboard writer with its
// fallbacks, the copy actions of menus and keys, and pasting text as Markdown
// (pasted front matter merged into the document's, the pasted text's writing
// style adopted) or as plain text.
import { Fragment, Slice, type Node, type Schema } from "prosemirror-model";
import { NodeSelection, TextSelection, type EditorState, type Transaction } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { translate } from "../../i18n";
import { frontmatterVisible, parseMarkdownToDoc, type EditorContext } from "../../markdown";
import { preferencesPort } from "../../ports/preferences";
import { runExclusive, showNotice } from "../../ui/actions";
import { htmlOfSlice, markdownOfSlice, plainTextOfSlice, tocPayload } from "./clipboardText";
import { mergeFrontmatter } from "./frontmatterMerge";
import { detectStyle } from "./markdownStyle";
import { scopedLog } from "../../base/logger";
const log = scopedLog("clipboard");

export interface CopyPayload {
  text: string;
  html?: string;
  /** True when a TOC block was copied. */
  toc?: boolean;
}

// ---------------------------------------------------------------- contexts

const contexts = new WeakMap<EditorView, EditorContext>();

/** Ties a view to its session's context (done by the clipboard plugin). */
export function setViewContext(view: EditorView, context: EditorContext | null): void {
  if (context) contexts.set(view, context);
  else contexts.delete(view);
}

export function contextOfView(view: EditorView): EditorContext | null {
  return contexts.get(view) ?? null;
}

// ---------------------------------------------------------------- copying

export type CopyFormat = "markdown" | "plain";

export function copyFormat(): CopyFormat {
  try {
    return preferencesPort().getPreference("clipboardCopyFormat") === "plain" ? "plain" : "markdown";
  } catch {
    return "markdown";
  }
}

export function isTocSelection(state: EditorState): boolean {
  const { selection } = state;
  return selection instanceof NodeSelection && selection.node.type.name === "toc";
}

/** Text cut out of one code block is code: it is copied as it stands, without a fence around it. */
function insideCode(slice: Slice): boolean {
  return slice.openStart > 0 && slice.content.childCount === 1 && Boolean(slice.content.firstChild!.type.spec.code);
}

/** The text of a slice in a copy format. */
export function textOfSlice(view: EditorView, slice: Slice, format: CopyFormat): string {
  if (format === "plain" || insideCode(slice)) return plainTextOfSlice(slice);
  return markdownOfSlice(slice, view.state.schema, contextOfView(view));
}

/** What the menus copy: the TOC's list, or the selection's text and HTML; null for an empty selection. */
export function selectionPayload(view: EditorView, format: CopyFormat = copyFormat()): CopyPayload | null {
  const { state } = view;
  if (isTocSelection(state)) return { ...tocPayload(state), toc: true };
  if (state.selection.empty) return null;
  const slice = state.selection.content();
  return { text: textOfSlice(view, slice, format), html: htmlOfSlice(slice, state.schema) };
}

function copyWithCommand(text: string): boolean {
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.opacity = "0";
  document.body.appendChild(area);
  try {
    area.select();
    return document.execCommand("copy");
  } catch {
    return false;
  } finally {
    area.remove();
  }
}

/**
 * Puts text (and HTML, when given) on the clipboard. Inside a copy event the
 * event's data is written, which is what the browser then keeps; otherwise
 * the asynchronous clipboard, with the copy command as the fallback for text
 * alone. Answers whether it succeeded.
 */
export async function writeClipboard(text: string, html?: string | null, data?: DataTransfer | null): Promise<boolean> {
  if (data) {
    data.setData("text/plain", text);
    if (html) data.setData("text/html", html);
    return true;
  }
  const clipboard = typeof navigator !== "undefined" ? navigator.clipboard : undefined;
  try {
    if (html && clipboard?.write && typeof ClipboardItem !== "undefined") {
      await clipboard.write([
        new ClipboardItem({
          "text/plain": new Blob([text], { type: "text/plain" }),
          "text/html": new Blob([html], { type: "text/html" }),
        }),
      ]);
      return true;
    }
    if (clipboard?.writeText) {
      await clipboard.writeText(text);
      return true;
    }
  } catch (error) {
    if (html) {
      log.warn("写入剪贴板失败:", error);
      return false;
    }
  }
  return copyWithCommand(text);
}

/** Puts a PNG image on the clipboard. */
export async function writeClipboardImage(png: Blob): Promise<boolean> {
  try {
    await navigator.clipboard.write([new ClipboardItem({ "image/png": png })]);
    return true;
  } catch (error) {
    log.warn("写入图片失败:", error);
    return false;
  }
}

/** Copies what `payload` gives as the window's one action, with a success or failure notice; answers whether it was copied. */
export async function copyToClipboardAction(options: {
  label: string;
  doneTitle: string;
  doneDescription?: string;
  payload: () => Promise<CopyPayload> | CopyPayload;
}): Promise<boolean> {
  const failed = { level: "warning" as const, title: translate("editor:clipboard.copyFailed") };
  const result = await runExclusive({ label: options.label, onThrow: () => failed }, async () => {
    const payload = await options.payload();
    const done = await writeClipboard(payload.text, payload.html);
    return done
      ? {
          status: "done",
          notice: { level: "success", title: options.doneTitle, description: options.doneDescription ?? null },
        }
      : { status: "failed", notice: failed };
  });
  return result !== "refused" && result.status === "done";
}

function copySelectionAs(view: EditorView, format: CopyFormat): boolean {
  const payload = selectionPayload(view, format);
  if (!payload) return false;
  const keys = format === "plain" ? ["copyingPlain", "copiedPlain"] : ["copyingMarkdown", "copiedMarkdown"];
  void copyToClipboardAction({
    label: translate(`editor:clipboard.${keys[0]}`),
    doneTitle: translate(`editor:clipboard.${keys[1]}`),
    payload: () => payload,
  });
  return true;
}

export const copyMarkdownOfSelection = (view: EditorView) => copySelectionAs(view, "markdown");
export const copyPlainTextOfSelection = (view: EditorView) => copySelectionAs(view, "plain");

// ---------------------------------------------------------------- inserting

const inCode = (state: EditorState) => Boolean(state.selection.$from.parent.type.spec.code);

/** Paragraphs cut at blank lines, line breaks inside them as hard breaks. */
function plainTextSlice(schema: Schema, text: string): Slice {
  const { paragraph, hard_break: hardBreak } = schema.nodes;
  const paragraphs = text.split(/\n{2,}/).map((block) => {
    const inline: Node[] = [];
    block.split("\n").forEach((line, i) => {
      if (i > 0) inline.push(hardBreak.create());
      if (line) inline.push(schema.text(line));
    });
    return paragraph.create(null, inline);
  });
  return new Slice(Fragment.from(paragraphs), 1, 1);
}

/** Inserts text as it stands: literally in code, else as paragraphs. */
export function insertAsPlainText(view: EditorView, text: string): void {
  const normalised = text.replace(/\r\n?/g, "\n");
  const { state } = view;
  const tr = inCode(state)
    ? state.tr.insertText(normalised)
    : state.tr.replaceSelection(plainTextSlice(state.schema, normalised));
  view.dispatch(tr.setMeta("uiEvent", "paste").scrollIntoView());
}

const FRONTMATTER = /^---[ \t]*\n([\s\S]*?)\n---[ \t]*(?:\n|$)/;

function isOnlyEmptyBlock(doc: Node): boolean {
  return doc.childCount === 1 && doc.firstChild!.isTextblock && doc.firstChild!.content.size === 0;
}

function coversDocument(state: EditorState): boolean {
  const { from, to } = state.selection;
  return from <= 1 && to >= state.doc.content.size - 1;
}

/** Front matter of the pasted text applied to the transaction: merged, placed on top, or cut off. */
function applyFrontmatter(tr: Transaction, body: string, startedAtTop: boolean): void {
  const type = tr.doc.type.schema.nodes.yaml_frontmatter;
  if (!type) return;
  const first = tr.doc.firstChild;
  if (first?.type === type) {
    if (first.attrs.delimiter === "---") {
      const merged = mergeFrontmatter(String(first.attrs.rawYaml ?? ""), body);
      if (merged.applied.length)
        tr.setNodeMarkup(0, undefined, {
          ...first.attrs,
          rawYaml: merged.text,
          visible: frontmatterVisible(merged.text, "---"),
        });
      if (merged.refused.length) log.warn("粘贴的 front matter 有字段未能合并:", merged.refused.join(", "));
    }
    if (startedAtTop) tr.setSelection(TextSelection.near(tr.doc.resolve(tr.doc.firstChild!.nodeSize)));
    return;
  }
  // A document without front matter takes the pasted block as its own, on top.
  tr.insert(0, type.create({ rawYaml: body, delimiter: "---", visible: frontmatterVisible(body, "---") }));
}

/** Block images become inline images inside paragraphs. */
function inlineBlockImages(content: Fragment, schema: Schema): Fragment {
  const { blockImage, image, paragraph } = schema.nodes;
  if (!blockImage || !image) return content;
  const out: Node[] = [];
  content.forEach((node) => {
    if (node.type !== blockImage) out.push(node);
    else {
      const attrs = Object.fromEntries(
        Object.keys(image.spec.attrs ?? {})
          .filter((k) => k in node.attrs)
          .map((k) => [k, node.attrs[k]]),
      );
      out.push(paragraph.create(null, image.create(attrs)));
    }
  });
  return Fragment.from(out);
}

/** The parsed document put where the selection is. */
function insertParsed(tr: Transaction, doc: Node, source: string): void {
  const schema = tr.doc.type.schema;
  const { paragraph } = schema.nodes;
  const { $from } = tr.selection;
  const inParagraph = $from.parent.type === paragraph;
  if (inParagraph && doc.childCount === 1 && doc.firstChild!.type === paragraph) {
    let content = doc.firstChild!.content;
    // Markdown drops the blanks around a line; a line pasted into a
    // paragraph keeps them, as they separate it from the words beside it.
    const line = source.replace(/\n$/, "");
    if (!line.includes("\n")) {
      const lead = /^[ \t]{1,3}(?=\S)/.exec(line)?.[0];
      const trail = /(?<=\S)[ \t]+$/.exec(line)?.[0];
      if (lead) content = Fragment.from(schema.text(lead)).append(content);
      if (trail) content = content.append(Fragment.from(schema.text(trail)));
    }
    tr.replaceSelection(new Slice(content, 0, 0));
    return;
  }
  let content = doc.content;
  if (inParagraph && $from.parent.content.size > 0) content = inlineBlockImages(content, tr.doc.type.schema);
  tr.replaceSelection(new Slice(content, 0, 0));
}

/**
 * Pastes text as Markdown: front matter first (merged into the document's,
 * put on top, or cut off without front matter in the schema), the text's
 * style adopted, the parse inserted at the selection. Without the session's
 * context, or when parsing fails, the text goes in as plain text.
 */
export async function pasteMarkdown(view: EditorView, text: string): Promise<void> {
  const context = contextOfView(view);
  if (!context) {
    log.warn("未取到本视图所属实例的 ctx：按纯文本插入（不采纳书写风格、不退回模块级全局）");
    insertAsPlainText(view, text);
    return;
  }
  const normalised = text.replace(/\r\n?/g, "\n");
  const before = view.state;
  const fm = FRONTMATTER.exec(normalised);
  const rest = fm ? normalised.slice(fm[0].length) : normalised;
  try {
    detectStyle(context, rest, isOnlyEmptyBlock(before.doc) || coversDocument(before) ? "replace" : "fill-if-empty");
  } catch (error) {
    log.warn("书写风格采纳失败（不影响本次粘贴）:", error);
  }
  let parsed: Node | null = null;
  if (rest.trim() !== "") {
    try {
      parsed = (await parseMarkdownToDoc(rest, { context, schema: view.state.schema })).doc;
    } catch {
      if (view.isDestroyed) return;
      insertAsPlainText(view, rest);
      return;
    }
  }
  if (view.isDestroyed) return;
  // A paste that waited for its parse goes where the selection is now.
  const tr = view.state.tr;
  if (fm) applyFrontmatter(tr, fm[1] ?? "", tr.selection.from <= 1);
  if (parsed) insertParsed(tr, parsed, rest);
  if (!tr.docChanged && !fm) return;
  view.dispatch(tr.setMeta("uiEvent", "paste").scrollIntoView());
}

/** Pastes text: literally in code, else as Markdown. */
export function pasteClipboardText(view: EditorView, text: string): void {
  if (!text) return;
  if (inCode(view.state)) insertAsPlainText(view, text);
  else void pasteMarkdown(view, text);
}

/** Inserts text as Markdown (entry drops, menus): as plain text in code. */
export function insertAsMarkdown(view: EditorView, text: string): Promise<void> {
  if (inCode(view.state)) {
    insertAsPlainText(view, text);
    return Promise.resolve();
  }
  return pasteMarkdown(view, text);
}

/** Reads the clipboard's text and inserts it as plain text. */
export async function pastePlainText(view: EditorView): Promise<void> {
  let text: string;
  try {
    text = await navigator.clipboard.readText();
  } catch (error) {
    log.warn("剪贴板读取失败:", error);
    showNotice({ level: "warning", title: translate("editor:contextMenu.clipboardReadFailed") });
    return;
  }
  if (text && !view.isDestroyed) insertAsPlainText(view, text);
}
