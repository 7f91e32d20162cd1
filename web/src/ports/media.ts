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
  /** Every request to show the document properties calls the callback; answers an unsubscribe. */
  onDocumentPropertiesRequest(callback: () => void): () => void;
  /** Whether the selection is a node selection of the front-matter block. */
  isFrontmatterNodeSelection(selection: Selection): boolean;
  /** An empty display formula at the selection; false while the schema has none. */
  insertEmptyMathBlock: Command;
  /** A diagram block with the default diagram source; false while the schema has none. */
  insertDefaultMermaidBlock: Command;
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
  isFrontmatterNodeSelection: () => false,
  insertEmptyMathBlock: () => false,
  insertDefaultMermaidBlock: () => false,
  openImageInsertDialog: () => false,
});
