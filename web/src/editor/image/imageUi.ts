// What the image overlays show: the editor they belong to, the selected image
// (for the toolbar) and the open dialog. One editor per window.
import type { Node } from "prosemirror-model";
import type { EditorView } from "prosemirror-view";
import { createObservable } from "../../base/observable";

export type ImageDialog =
  { kind: "insert" } | { kind: "replace"; pos: number } | { kind: "crop"; pos: number; file: File; sourceKey: string };

export interface ImageUiState {
  view: EditorView | null;
  selected: { node: Node; pos: number } | null;
  /** Bumped on every view update, so the toolbar follows the layout. */
  layout: number;
  dialog: ImageDialog | null;
}

export const imageUi = createObservable<ImageUiState>({ view: null, selected: null, layout: 0, dialog: null });

export function openImageDialog(dialog: ImageDialog | null): void {
  imageUi.set((s) => ({ ...s, dialog }));
}
