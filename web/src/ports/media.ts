// What the shell uses of rich content and media.
import type { ComponentType } from "react";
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
});
