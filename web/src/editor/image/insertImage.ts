// Putting images into the document: a file (picked, pasted or dropped) is
// stored beside the document or in the page's image store, or referenced
// where it lies when its path is known; a URL is referenced as it is.
import type { Node } from "prosemirror-model";
import { NodeSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { pageMessage } from "../../base/pageMessage";
import { translate } from "../../i18n";
import { imageStorage } from "../../images/wiring";
import { MAX_KEPT_IMAGE_BYTES, type StoredImage } from "../../images/imageStorage";
import { insertBlockNode } from "../commands";
import { scopedLog } from "../../base/logger";
const log = scopedLog("ImagePlugin");

const MIB = 1024 * 1024;

// The cursor position recorded when the insert dialog opened, per editor.
const recorded = new WeakMap<EditorView, number>();

export function recordInsertPosition(view: EditorView): void {
  recorded.set(view, view.state.selection.from);
}

export function takeRecordedPosition(view: EditorView): number | null {
  const pos = recorded.get(view);
  recorded.delete(view);
  return pos === undefined || pos > view.state.doc.content.size ? null : pos;
}

/** The alt text of a file: its name without the last extension. */
export function altOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

/** Whether an image inserted at `pos` (or at the cursor) becomes a block image. */
export function insertsAsBlock(view: EditorView, pos: number | null): boolean {
  const { state } = view;
  if (pos === null) {
    const $from = state.selection.$from;
    return (
      state.selection.empty &&
      $from.depth === 1 &&
      $from.parent.type.name === "paragraph" &&
      $from.parent.content.size === 0
    );
  }
  return !state.doc.resolve(pos).parent.inlineContent;
}

/** A file may be stored: an image, and not too large for the page's store when it goes there. */
export function checkImageFile(file: File, hasPath: boolean): boolean {
  if (!file.type.startsWith("image/")) {
    pageMessage.warning(translate("editor:image.unsupportedType"));
    return false;
  }
  if (imageStorage.goesToIndexedDB(hasPath) && file.size > MAX_KEPT_IMAGE_BYTES) {
    pageMessage.warning(
      translate("editor:image.tooLarge", {
        size: (file.size / MIB).toFixed(1),
        max: String(MAX_KEPT_IMAGE_BYTES / MIB),
      }),
    );
    return false;
  }
  return true;
}

function imageNode(view: EditorView, block: boolean, attrs: Record<string, unknown>): Node | null {
  const type = view.state.schema.nodes[block ? "blockImage" : "image"];
  return type ? type.create(attrs) : null;
}

/** Puts an image node into the document: a block where a block fits, inline at the position or selection. */
export function placeImage(view: EditorView, attrs: Record<string, unknown>, pos: number | null): boolean {
  const block = insertsAsBlock(view, pos);
  const node = imageNode(view, block, attrs);
  if (!node) return false;
  if (block) {
    if (insertBlockNode(view, node, { atPos: pos ?? undefined, scrollIntoView: true }) < 0) return false;
  } else {
    const tr = pos === null ? view.state.tr.replaceSelectionWith(node) : view.state.tr.insert(pos, node);
    view.dispatch(tr.scrollIntoView());
  }
  view.focus();
  return true;
}

/**
 * Inserts an image file at the recorded dialog position, the given position,
 * or the cursor; answers where its bytes went, or null when it was refused
 * or could not be stored.
 */
export async function insertImageFile(
  view: EditorView,
  file: File,
  options: { pos?: number | null; path?: string | null } = {},
): Promise<StoredImage | null> {
  const path = options.path ?? null;
  if (!checkImageFile(file, path !== null)) return null;
  const pos = options.pos ?? takeRecordedPosition(view);
  let stored: StoredImage;
  try {
    stored = await imageStorage.storeOrReference(file, file.name, path);
  } catch (error) {
    log.error("image store failed:", error);
    return null;
  }
  if ((view as EditorView & { isDestroyed?: boolean }).isDestroyed) return null;
  const at = pos !== null && pos <= view.state.doc.content.size ? pos : null;
  return placeImage(view, { src: stored.src, alt: altOf(file.name), idbKey: stored.idbKey }, at) ? stored : null;
}

/** The last segment of a URL's path, without query or fragment. */
export function altOfUrl(url: string): string {
  const clean = url.split(/[?#]/)[0] ?? "";
  const last = clean.split("/").filter(Boolean).pop() ?? "";
  try {
    return decodeURIComponent(last);
  } catch {
    return last;
  }
}

/** Inserts an image referencing the URL: a block replacing the recorded empty paragraph, else inline at the selection. */
export function insertImageUrl(view: EditorView, url: string): boolean {
  const src = url.trim();
  if (!src) return false;
  const pos = takeRecordedPosition(view);
  const $pos = pos !== null ? view.state.doc.resolve(pos) : null;
  const emptyParagraph = $pos && $pos.parent.type.name === "paragraph" && $pos.parent.content.size === 0 ? $pos : null;
  const attrs = { src, alt: altOfUrl(src), idbKey: null };
  if (emptyParagraph) {
    const node = imageNode(view, true, attrs);
    if (!node) return false;
    return insertBlockNode(view, node, { atPos: emptyParagraph.pos, scrollIntoView: true }) >= 0;
  }
  return placeImage(view, attrs, null);
}

/** The selected image node and its position, when the selection is one. */
export function selectedImage(view: EditorView): { node: Node; pos: number } | null {
  const sel = view.state.selection;
  if (sel instanceof NodeSelection && (sel.node.type.name === "image" || sel.node.type.name === "blockImage"))
    return { node: sel.node, pos: sel.from };
  return null;
}
