// What the editor's surfaces (selection toolbar, slash menu, context menu)
// and the frame's menus use of the AI assistant. Until the assistant is
// installed, and while it is switched off, it offers nothing.
import type { EditorView } from "prosemirror-view";
import { createPort } from "./port";

export interface AiSurfaceItem {
  /** "ai-" + the action id. */
  id: string;
  actionId: string;
  /** A message key (built-in actions) or the user's own label. */
  label: string;
  labelIsKey: boolean;
  descriptionKey?: string;
}

export interface AiPort {
  isEnabled(): boolean;
  /** Calls the listener whenever the switch changes; answers its removal. */
  subscribeEnabled(listener: () => void): () => void;
  /** Actions of the selection toolbar (the "ai" entry opens the picker with them). */
  toolbarItems(): AiSurfaceItem[];
  /** Slash items (category "ai", preview "AI"): actions that need no selection. */
  slashItems(): AiSurfaceItem[];
  /** Items of the context menu's "ai-menu" submenu, offered for a selection. */
  contextMenuItems(): AiSurfaceItem[];
  runAiAction(actionId: string, view?: EditorView): void;
  openAiActionPicker(): void;
  cancelAiRun(): void;
}

export const aiPort = createPort<AiPort>("ai", {
  isEnabled: () => false,
  subscribeEnabled: () => () => undefined,
  toolbarItems: () => [],
  slashItems: () => [],
  contextMenuItems: () => [],
  runAiAction: () => undefined,
  openAiActionPicker: () => undefined,
  cancelAiRun: () => undefined,
});
