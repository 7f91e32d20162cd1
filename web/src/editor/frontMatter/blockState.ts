// The front-matter block as the rest of the page reaches it: its state in an
// editor, writing its raw text, removing it, showing or hiding it, adding it
// from the template, the dates a save stamps into it, and the requests to
// show the document-properties panel.
import { NodeSelection, Selection, type EditorState, type Transaction } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createObservable } from "../../base/observable";
import { frontmatterVisible } from "../../markdown";
import { FORCE_FLUSH, PERSISTENCE_WRITE } from "../transactionMeta";
import { EDITOR_KEY, VISIBLE_KEY, aliasOf } from "./fields";
import { patchYaml, type Refusal } from "./patch";
import { formatTimestamp, splitFrontmatter, stampFrontmatterText, type StampOptions } from "./text";
import { scopedLog } from "../../base/logger";
const log = scopedLog("frontmatter");

export interface FrontmatterBlockState {
  pos: number;
  rawYaml: string;
  visible: boolean;
  delimiter: "---" | "+++" | "";
}

const NONE: FrontmatterBlockState = { pos: -1, rawYaml: "", visible: false, delimiter: "" };

/** The document's front-matter block (kept first in the document), or the empty state. */
export function frontmatterBlockOf(state: EditorState): FrontmatterBlockState {
  const node = state.doc.firstChild;
  if (!node || node.type.name !== "yaml_frontmatter") return NONE;
  return {
    pos: 0,
    rawYaml: String(node.attrs.rawYaml ?? ""),
    visible: node.attrs.visible !== false,
    delimiter: node.attrs.delimiter === "+++" ? "+++" : "---",
  };
}

export function isFrontmatterNodeSelection(selection: Selection): boolean {
  return selection instanceof NodeSelection && selection.node.type.name === "yaml_frontmatter";
}

/** The latest refusals of a front-matter write, for the panel's notices. */
export const frontmatterRefusals = createObservable<readonly Refusal[]>([]);

export function publishRefusals(refused: readonly Refusal[]): void {
  frontmatterRefusals.set(refused);
}

const propertyRequests = new Set<() => void>();

/** Every request to show the document properties calls every callback. */
export function onDocumentPropertiesRequest(callback: () => void): () => void {
  propertyRequests.add(callback);
  return () => propertyRequests.delete(callback);
}

export function requestDocumentProperties(): void {
  for (const callback of [...propertyRequests]) {
    try {
      callback();
    } catch (error) {
      log.error("打开文档属性面板失败:", error);
    }
  }
}

function blockTransaction(view: EditorView, rawYaml: string): Transaction | null {
  const block = frontmatterBlockOf(view.state);
  if (block.pos < 0) return null;
  const node = view.state.doc.nodeAt(block.pos)!;
  const delimiter = String(node.attrs.delimiter);
  return view.state.tr.setNodeMarkup(block.pos, undefined, {
    ...node.attrs,
    rawYaml,
    visible: frontmatterVisible(rawYaml, delimiter),
  });
}

/** Replaces the block's raw text (its visibility follows `_visible`). */
export function writeFrontmatterRaw(view: EditorView, rawYaml: string): boolean {
  const tr = blockTransaction(view, rawYaml);
  if (!tr) return false;
  view.dispatch(tr);
  return true;
}

/** Removes the block, leaving an empty paragraph when the document would be empty. */
export function deleteFrontmatter(view: EditorView): boolean {
  const block = frontmatterBlockOf(view.state);
  if (block.pos < 0) return false;
  const node = view.state.doc.nodeAt(block.pos)!;
  const tr = view.state.tr.delete(block.pos, block.pos + node.nodeSize);
  if (tr.doc.childCount === 0) tr.insert(0, view.state.schema.nodes.paragraph.create());
  tr.setSelection(Selection.atStart(tr.doc));
  view.dispatch(tr);
  return true;
}

function templateYaml(
  title: string,
  createdAt: number | null | undefined,
  updatedAt: number | null | undefined,
): string {
  const now = Date.now();
  const safeTitle = title
    .replace(/\\/g, "\\\\")
    .replace(/"/g, '\\"')
    .replace(/\r?\n|\r/g, " ");
  const alias = (key: string) => aliasOf(key).replace(/[=|;"\\]/g, "");
  const settings = [
    `title=${alias("title")}|0|0|1`,
    `description=${alias("description")}|0|1|1`,
    `created=${alias("created")}|1|3|0`,
    `updated=${alias("updated")}|1|4|0`,
    `tags=${alias("tags")}|1|2|1|, |0`,
  ].join(";");
  return [
    `title: "${safeTitle}"`,
    `description: ""`,
    `created: ${formatTimestamp(createdAt ?? now)}`,
    `updated: ${formatTimestamp(updatedAt ?? now)}`,
    `tags: []`,
    `${EDITOR_KEY}: "${settings}"`,
  ].join("\n");
}

/** Shows or hides the block; without one, adds a hidden block from the template and asks for the panel. */
export function toggleFrontmatter(
  view: EditorView,
  { title = "", createdAt, updatedAt }: { title?: string; createdAt?: number | null; updatedAt?: number | null } = {},
): boolean {
  const block = frontmatterBlockOf(view.state);
  if (block.pos >= 0) {
    if (block.delimiter === "+++") return false;
    const patched = patchYaml(block.rawYaml, [
      block.visible ? { op: "set", key: VISIBLE_KEY, value: false } : { op: "delete", key: VISIBLE_KEY },
    ]);
    publishRefusals(patched.refused);
    const node = view.state.doc.nodeAt(block.pos)!;
    view.dispatch(
      view.state.tr.setNodeMarkup(block.pos, undefined, {
        ...node.attrs,
        rawYaml: patched.text,
        visible: !block.visible,
      }),
    );
    return true;
  }
  const type = view.state.schema.nodes.yaml_frontmatter;
  if (!type) return false;
  const raw = patchYaml(templateYaml(title, createdAt, updatedAt), [
    { op: "set", key: VISIBLE_KEY, value: false },
  ]).text;
  const tr = view.state.tr.insert(0, type.create({ rawYaml: raw, visible: false, delimiter: "---" }));
  view.dispatch(tr);
  requestDocumentProperties();
  return true;
}

// ---------------------------------------------------------------- dates on saving

let editorOf: () => EditorView | null = () => null;

/** Where the editor-aware stamp finds the shown editor. */
export function setFrontmatterEditorSource(source: () => EditorView | null): void {
  editorOf = source;
}

/**
 * The text with its front-matter dates filled in. When the shown editor's
 * block holds exactly this text's front matter, the new block text is also
 * written into the editor (flushed at once, not a user edit) so the editor
 * and the stored file stay the same.
 */
export function injectFrontmatterDates(text: string, options: StampOptions = {}): string {
  const stamped = stampFrontmatterText(text, options);
  publishRefusals(stamped.refused);
  if (stamped.yaml === null) return stamped.text;
  const view = editorOf();
  const split = splitFrontmatter(text);
  if (view && split) {
    const block = frontmatterBlockOf(view.state);
    // The editor holds the block with LF line ends whatever the file uses.
    if (block.delimiter === "---" && block.rawYaml === split.yaml.replace(/\r/g, "")) {
      const tr = blockTransaction(view, stamped.yaml.replace(/\r/g, ""));
      if (tr)
        view.dispatch(tr.setMeta(PERSISTENCE_WRITE, true).setMeta(FORCE_FLUSH, true).setMeta("addToHistory", false));
    }
  }
  return stamped.text;
}
