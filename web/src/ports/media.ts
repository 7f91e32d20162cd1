// What the shell uses of rich content and media.
import type { ComponentType } from "react";
import type { Command, Selection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { openLocalPath, revealInFolder } from "../bridge/commands";
import { createPort } from "./port";

export interface MediaPort {
  shellRevealInFolder(path: string): Promise<boolean>;
  shellOpenWithSystem(path: string): Promise<boolean>;
  ImageViewer: ComponentType<Record<string, unknown>> | null;
  MediaPreviewDialog: ComponentType<Record<string, unknown>> | null;
  ResourceInfoPanel: ComponentType<{ path: string; onRename(path: string, name: string): Promise<boolean> | boolean }> | null;
  FrontmatterPanel: ComponentType<Record<string, unknown>> | null;
  WritingAidPanel: ComponentType | null;
  /** Every request to show the document properties calls every callback; answers the removal. */
  onDocumentPropertiesRequest(callback: () => void): () => void;
  /** The text with its front matter's dates filled in. */
  injectFrontmatterDates(text: string, options: { previousContent?: string | null }): string;
  isFrontmatterNodeSelection(selection: Selection): boolean;
  insertEmptyMathBlock: Command;
  insertDefaultMermaidBlock: Command;
  /** Called by the window's document hook with the shown document's text and id. */
  useFrontmatterPresence(text: string | null | undefined, docId: string | null | undefined): void;
  /** Remembers the cursor as the insertion point and opens the insert-image dialog; false until that dialog exists. */
  openImageInsertDialog(view: EditorView): boolean | void;
}

export const mediaPort = createPort<MediaPort>("media", {
  shellRevealInFolder: revealInFolder,
  shellOpenWithSystem: openLocalPath,
  ImageViewer: null,
  MediaPreviewDialog: null,
  ResourceInfoPanel: null,
  FrontmatterPanel: null,
  WritingAidPanel: null,
  onDocumentPropertiesRequest: () => () => undefined,
  injectFrontmatterDates: (text) => text,
  isFrontmatterNodeSelection: () => false,
  insertEmptyMathBlock: () => false,
  insertDefaultMermaidBlock: () => false,
  useFrontmatterPresence: () => undefined,
  openImageInsertDialog: () => false,
});
