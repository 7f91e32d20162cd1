// What the image toolbar, the dialogs and the context menu do to the
// selected image. Nothing here deletes a stored copy: a record or file may
// still be needed by undo, other documents or the clipboard.
import type { Node } from "prosemirror-model";
import { NodeSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { pageMessage } from "../../base/pageMessage";
import { translate } from "../../i18n";
import { currentDocumentFolder } from "../../images/documentFolder";
import { describeSource, displaySourceOf } from "../../images/displaySource";
import { imageStorage } from "../../images/wiring";
import { mediaPort } from "../../ports/media";
import { normaliseTypedLink } from "../../documents/linkTarget";
import { openLink } from "../links/openLink";
import { checkImageFile } from "./insertImage";
import { scopedLog } from "../../base/logger";
const log = scopedLog("ImagePlugin");

/** The node at `pos` when it is still an image. */
export function imageAt(view: EditorView, pos: number): Node | null {
  const node = pos <= view.state.doc.content.size ? view.state.doc.nodeAt(pos) : null;
  return node && (node.type.name === "image" || node.type.name === "blockImage") ? node : null;
}

export function setImageAttrs(
  view: EditorView,
  pos: number,
  attrs: Record<string, unknown>,
  keepSelected = true,
): boolean {
  const node = imageAt(view, pos);
  if (!node) return false;
  const tr = view.state.tr.setNodeMarkup(pos, undefined, { ...node.attrs, ...attrs }, node.marks);
  if (keepSelected) tr.setSelection(NodeSelection.create(tr.doc, pos));
  view.dispatch(tr);
  return true;
}

export function deleteImage(view: EditorView, pos: number): void {
  const node = imageAt(view, pos);
  if (!node) return;
  view.dispatch(view.state.tr.delete(pos, pos + node.nodeSize).scrollIntoView());
  view.focus();
}

/** Replaces the image's picture with a file, keeping its other attributes. */
export async function replaceWithFile(
  view: EditorView,
  pos: number,
  file: File,
  path: string | null,
): Promise<boolean> {
  if (!checkImageFile(file, path !== null)) return false;
  const before = imageAt(view, pos);
  if (!before) return false;
  let stored;
  try {
    stored = await imageStorage.storeOrReference(file, file.name, path);
  } catch (error) {
    log.error("image store failed:", error);
    return false;
  }
  const node = imageAt(view, pos);
  if (!node) return false;
  const alt = node.attrs.alt || file.name.replace(/\.[^.]*$/, "");
  return setImageAttrs(view, pos, { src: stored.src, idbKey: stored.idbKey, alt });
}

export function replaceWithUrl(view: EditorView, pos: number, url: string): boolean {
  const src = url.trim();
  return src ? setImageAttrs(view, pos, { src, idbKey: null }) : false;
}

/** The bytes of the image for cropping: stored bytes, or the URL fetched with CORS. */
export async function fetchForCrop(node: Node): Promise<File | null> {
  const source = displaySourceOf(node.attrs.src, currentDocumentFolder());
  let blob: Blob | null = null;
  try {
    if (source.kind === "bytes") blob = await imageStorage.read(source.key);
    else if (source.kind === "direct") {
      const response = await fetch(source.url, { mode: "cors" });
      if (response.ok) blob = await response.blob();
    }
  } catch {
    blob = null;
  }
  if (!blob) {
    pageMessage.warning(translate("editor:image.corsCropBlocked"));
    return null;
  }
  const name = String(node.attrs.alt || "") || "image";
  return new File([blob], name, { type: blob.type || "image/webp" });
}

/** A confirmed crop: stored like a new image, the node pointed at it. */
export async function applyCrop(view: EditorView, pos: number, cropped: File): Promise<boolean> {
  let stored;
  try {
    stored = await imageStorage.store(cropped, cropped.name);
  } catch (error) {
    log.error("image store failed:", error);
    return false;
  }
  return setImageAttrs(view, pos, { src: stored.src, idbKey: stored.idbKey });
}

export function imageLink(node: Node): string | null {
  if (node.type.name === "blockImage") return node.attrs.href || null;
  return node.marks.find((m) => m.type.name === "link")?.attrs.href ?? null;
}

/** Sets (or with null removes) the image's link; the image stays selected. */
export function setImageLink(view: EditorView, pos: number, href: string | null): boolean {
  const node = imageAt(view, pos);
  if (!node) return false;
  const url = href === null ? null : normaliseTypedLink(href);
  if (node.type.name === "blockImage")
    return setImageAttrs(view, pos, { href: url || null, linkTitle: url ? node.attrs.linkTitle : null });
  const link = view.state.schema.marks.link;
  if (!link) return false;
  const tr = view.state.tr.removeMark(pos, pos + node.nodeSize, link);
  if (url) tr.addMark(pos, pos + node.nodeSize, link.create({ href: url }));
  tr.setSelection(NodeSelection.create(tr.doc, pos));
  view.dispatch(tr);
  return true;
}

/** Follows the image's link as a link of the document is followed. */
export async function openImageLink(href: string): Promise<void> {
  await openLink(href);
}

export function sourceOf(node: Node) {
  return describeSource(node.attrs.src, currentDocumentFolder());
}

export async function copyImagePath(node: Node): Promise<boolean> {
  const source = sourceOf(node);
  if (!source.copyable) return false;
  try {
    await navigator.clipboard.writeText(source.target);
    pageMessage.success(translate("editor:image.pathCopied"));
    return true;
  } catch (error) {
    log.warn("复制图片路径失败:", error);
    return false;
  }
}

export async function revealImage(node: Node): Promise<void> {
  const source = sourceOf(node);
  if (!source.revealable) return;
  if (!(await mediaPort().shellRevealInFolder(source.target)))
    pageMessage.warning(translate("editor:image.revealFailed", { path: source.target }));
}

/**
 * The context-menu entry "image-copy-path": shown when an image is selected
 * or the cursor touches one; copies its source. The context menu of the
 * editor picks it up by its id.
 */
export const imageCopyPathEntry = {
  id: "image-copy-path",
  label: "editor:contextMenu.copyImagePath",
  imageFor(view: EditorView): Node | null {
    const sel = view.state.selection;
    if (sel instanceof NodeSelection) return imageAt(view, sel.from);
    const $pos = sel.$from;
    const near = [$pos.nodeBefore, $pos.nodeAfter].find(
      (n) => n && (n.type.name === "image" || n.type.name === "blockImage"),
    );
    return near ?? null;
  },
  visible(view: EditorView): boolean {
    return this.imageFor(view) !== null;
  },
  run(view: EditorView): Promise<boolean> {
    const node = this.imageFor(view);
    return node ? copyImagePath(node) : Promise.resolve(false);
  },
};
