// The clipboard's editor plugins: copy and cut write Markdown (or plain
// text) with HTML; paste decides between code, a code editor's clipboard,
// HTML and Markdown; front matter that a paste or drop carried below the top
// is merged into the document's block; and the copy and paste keys.
import { keymap } from "prosemirror-keymap";
import { Slice, type Node } from "prosemirror-model";
import {
  NodeSelection,
  Plugin,
  PluginKey,
  Selection,
  TextSelection,
  type EditorState,
  type Transaction,
} from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { translate } from "../../i18n";
import { editorViewSlice, frontmatterVisible, type EditorContext, type EditorPlugin } from "../../markdown";
import { showNotice } from "../../ui/actions";
import { htmlToSlice } from "../ingestHtml";
import {
  copyFormat,
  copyMarkdownOfSelection,
  copyPlainTextOfSelection,
  isTocSelection,
  pasteMarkdown,
  pastePlainText,
  setViewContext,
  textOfSlice,
  writeClipboard,
} from "./clipboard";
import { htmlOfSlice, tocPayload } from "./clipboardText";
import { mergeFrontmatter } from "./frontmatterMerge";
import { scopedLog } from "../../base/logger";
const log = scopedLog("clipboard");

const PLAIN_LANGUAGES = new Set(["markdown", "mdx", "plaintext", "text"]);

// ---------------------------------------------------------------- copy and cut

function onCopy(view: EditorView, event: ClipboardEvent, cut: boolean): boolean {
  const data = event.clipboardData;
  if (!data) return false;
  const { state } = view;
  if (isTocSelection(state)) {
    const payload = tocPayload(state);
    void writeClipboard(payload.text, payload.html, data);
    event.preventDefault();
    showNotice(
      { level: "info", title: translate("editor:clipboard.tocExternalAnchorHint") },
      "clipboard:toc-anchor-hint",
    );
    if (cut) view.dispatch(state.tr.deleteSelection().setMeta("uiEvent", "cut"));
    return true;
  }
  const { selection } = state;
  if (selection instanceof NodeSelection || selection.empty) return false;
  if (!selection.$from.sameParent(selection.$to) || !selection.$from.parent.isTextblock) return false;
  const slice = selection.content();
  const { $from, $to } = selection;
  const inline = new Slice($from.parent.content.cut($from.parentOffset, $to.parentOffset), 0, 0);
  void writeClipboard(
    textOfSlice(view, slice, copyFormat()),
    `<span>${htmlOfSlice(inline, state.schema)}</span>`,
    data,
  );
  event.preventDefault();
  if (cut) view.dispatch(state.tr.deleteSelection().scrollIntoView().setMeta("uiEvent", "cut"));
  return true;
}

// ---------------------------------------------------------------- paste

function codeEditorLanguage(data: DataTransfer): string | null {
  const raw = data.getData("vscode-editor-data");
  if (!raw) return null;
  try {
    const mode = (JSON.parse(raw) as { mode?: unknown }).mode;
    return typeof mode === "string" ? mode : null;
  } catch {
    return null;
  }
}

interface UploadProtocol {
  upload(file: File, adapter?: string): Promise<unknown>;
  hasAdapter(name: string): boolean;
}

/** Pasted image files go one after the other to the session's "image" upload adapter, which stores and inserts each. */
function pasteImageFiles(files: File[], upload: UploadProtocol): void {
  let chain: Promise<unknown> = Promise.resolve();
  for (const file of files) {
    chain = chain
      .then(() => upload.upload(file, "image"))
      .catch((error) => {
        log.warn("粘贴图片失败:", file.name, error);
        showNotice(
          { level: "warning", title: translate("editor:clipboard.pasteImageFailed") },
          "clipboard:paste-image",
        );
      });
  }
}

function imageUploadOf(context: EditorContext | null): UploadProtocol | null {
  const session = context?.get(editorViewSlice) as { protocols?: { upload?: UploadProtocol } } | null | undefined;
  const upload = session?.protocols?.upload;
  return upload?.hasAdapter("image") ? upload : null;
}

function onPaste(view: EditorView, event: ClipboardEvent, context: EditorContext | null = null): boolean {
  const data = event.clipboardData;
  if (!data) return false;
  let { state } = view;
  const frontmatter = state.schema.nodes.yaml_frontmatter;
  if (frontmatter && state.selection instanceof NodeSelection && state.selection.node.type === frontmatter) {
    view.dispatch(state.tr.setSelection(Selection.near(state.doc.resolve(state.selection.to))));
    state = view.state;
  }
  if (state.selection.$from.parent.type.spec.code) return false;
  const text = data.getData("text/plain");
  const language = codeEditorLanguage(data);
  const code = state.schema.nodes.code_block;
  if (language !== null && !PLAIN_LANGUAGES.has(language.toLowerCase()) && code) {
    const block = code.create({ params: language }, text ? state.schema.text(text.replace(/\r\n?/g, "\n")) : null);
    view.dispatch(state.tr.replaceSelectionWith(block).scrollIntoView().setMeta("uiEvent", "paste"));
    return true;
  }
  if (language !== null && text.trim() !== "") {
    void pasteMarkdown(view, text);
    return true;
  }
  const images = Array.from(data.files).filter((file) => file.type.startsWith("image/"));
  const upload = imageUploadOf(context);
  if (images.length > 0 && upload && !Array.from(data.types).includes("text/rtf")) {
    event.preventDefault();
    pasteImageFiles(images, upload);
    return true;
  }
  const html = data.getData("text/html");
  if (html) {
    view.dispatch(
      state.tr.replaceSelection(htmlToSlice(html, state.schema)).scrollIntoView().setMeta("uiEvent", "paste"),
    );
    return true;
  }
  if (text.trim() !== "") {
    void pasteMarkdown(view, text);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- front matter

/**
 * Front matter never stands below the top of a document: a block a paste
 * or drop brought elsewhere is merged into the document's first block, or
 * becomes that block when there is none.
 */
export function settleStrayFrontmatter(state: EditorState): Transaction | null {
  const type = state.schema.nodes.yaml_frontmatter;
  if (!type) return null;
  const strays: Array<{ pos: number; node: Node }> = [];
  state.doc.descendants((node, pos) => {
    if (node.type === type && pos > 0) strays.push({ pos, node });
    return node.isBlock && !node.isAtom;
  });
  if (strays.length === 0) return null;
  const tr = state.tr;
  for (const { pos, node } of [...strays].reverse()) tr.delete(pos, pos + node.nodeSize);
  for (const { node } of strays) {
    const first = tr.doc.firstChild;
    if (first?.type !== type) {
      tr.insert(0, node);
      continue;
    }
    if (first.attrs.delimiter !== "---" || node.attrs.delimiter !== "---") continue;
    const merged = mergeFrontmatter(String(first.attrs.rawYaml ?? ""), String(node.attrs.rawYaml ?? ""));
    if (merged.applied.length)
      tr.setNodeMarkup(0, undefined, {
        ...first.attrs,
        rawYaml: merged.text,
        visible: frontmatterVisible(merged.text, "---"),
      });
    if (merged.refused.length) log.warn("粘贴的 front matter 有字段未能合并:", merged.refused.join(", "));
  }
  if (tr.doc.childCount === 0 || tr.doc.lastChild!.type === type)
    tr.insert(tr.doc.content.size, state.schema.nodes.paragraph.create());
  if (tr.selection.from === 0)
    tr.setSelection(TextSelection.near(tr.doc.resolve(Math.min(tr.doc.firstChild!.nodeSize, tr.doc.content.size))));
  return tr;
}

const settleKey = new PluginKey("clipboard-frontmatter");

function frontmatterGuard(): Plugin {
  return new Plugin({
    key: settleKey,
    appendTransaction(transactions, _old, state) {
      const brought = transactions.some((tr) => tr.docChanged && ["paste", "drop"].includes(tr.getMeta("uiEvent")));
      return brought ? settleStrayFrontmatter(state) : null;
    },
  });
}

// ---------------------------------------------------------------- records

/** The copy side: copy and cut events, and the text of the library's own copies and drags. */
export function clipboardSerializerPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("clipboard-serializer"),
    props: {
      handleDOMEvents: {
        copy: (view, event) => onCopy(view, event as ClipboardEvent, false),
        cut: (view, event) => onCopy(view, event as ClipboardEvent, true),
      },
      clipboardTextSerializer: (slice, view) => textOfSlice(view, slice, copyFormat()),
    },
  });
}

/** The paste side, knowing its session's context. */
export function clipboardPastePlugin(context: () => EditorContext | null): Plugin {
  return new Plugin({
    key: new PluginKey("clipboard-paste"),
    view(view) {
      setViewContext(view, context());
      return { destroy: () => setViewContext(view, null) };
    },
    props: { handlePaste: (view, event) => onPaste(view, event, context()) },
  });
}

const clipboardKeys = () =>
  keymap({
    "Mod-Shift-c": (_state, _dispatch, view) => (view ? copyMarkdownOfSelection(view) : false),
    "Mod-Shift-p": (_state, _dispatch, view) => (view ? copyPlainTextOfSelection(view) : false),
    "Mod-Shift-v": (_state, _dispatch, view) => {
      if (!view) return false;
      void pastePlainText(view);
      return true;
    },
  });

/** The `clipboard` entry of the plugin manifest. */
export function clipboardEditorPlugin(): EditorPlugin {
  let context: EditorContext | null = null;
  return {
    name: "clipboard",
    onInit: (ctx) => void (context = ctx),
    pmPlugins: [clipboardKeys(), clipboardSerializerPlugin(), clipboardPastePlugin(() => context), frontmatterGuard()],
  };
}
