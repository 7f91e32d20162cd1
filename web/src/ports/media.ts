// What the shell uses of rich content and media.
import type { ComponentType } from "react";
import type { Command, Selection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { openLocalPath, revealInFolder } from "../bridge/commands";
import { createPort } from "./port";

export interface ImageViewerProps {
  path: string;
  siblings: readonly string[];
  /** Index of the shown image in `siblings` (else the path's own index). */
  position?: number;
  onNavigate(step: -1 | 1): void;
  onShowResourceInfo(): void;
}

export type MediaPresentation = "modal" | "docked";

export interface MediaPreviewDialogProps {
  id: string;
  path: string;
  presentation: MediaPresentation;
  maximized: boolean;
  siblings: readonly string[];
  onNavigateTrack(step: -1 | 1): void;
  onMaximizedChange(maximized: boolean): void;
  onPresentationChange(presentation: MediaPresentation): void;
  onClose(): void;
}

export interface ResourceInfoPanelProps {
  path: string;
  onRename(path: string, name: string): Promise<boolean> | boolean;
}

/** What the workspace tree knows of a file: its size in bytes and modification time in seconds. */
export interface ResourceFacts {
  size: number;
  modifiedSeconds: number;
}

export interface MediaPort {
  /** `reveal_in_folder`; false (with a console warning) when it fails. Never throws. */
  shellRevealInFolder(path: string): Promise<boolean>;
  /** `open_local_path`; false (with a console warning) when it fails. Never throws. */
  shellOpenWithSystem(path: string): Promise<boolean>;
  /** The workspace tree's facts of a file, or null when the tree does not hold it. */
  resourceFacts(path: string): ResourceFacts | null;
  ImageViewer: ComponentType<ImageViewerProps> | null;
  MediaPreviewDialog: ComponentType<MediaPreviewDialogProps> | null;
  ResourceInfoPanel: ComponentType<ResourceInfoPanelProps> | null;
  FrontmatterPanel: ComponentType<Record<string, unknown>> | null;
  WritingAidPanel: ComponentType | null;
  /**
   * Moves the images kept in the page's image store ("idb://") into "assets" under the folder:
   * inside an editor view (answers how many, or null when the document changed meanwhile), or
   * inside a Markdown text (answers the new text).
   */
  migrateFosteredImages(target: EditorView, folder: string): Promise<number | null>;
  migrateFosteredImages(target: string, folder: string): Promise<string>;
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
  resourceFacts: () => null,
  migrateFosteredImages: (async (target: EditorView | string) =>
    typeof target === "string" ? target : 0) as MediaPort["migrateFosteredImages"],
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
