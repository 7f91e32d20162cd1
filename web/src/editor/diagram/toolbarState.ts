// The selected diagram block the toolbar acts on: the selection plugin in
// the block plugin writes it, the toolbar (loaded later) reads it.
import { PluginKey } from "prosemirror-state";

export interface DiagramTarget {
  pos: number;
  code: string;
  scale: number | null;
  caption: string;
  showCaption: boolean;
}

export const diagramSelectionKey = new PluginKey<DiagramTarget | null>("mermaid-selection");
