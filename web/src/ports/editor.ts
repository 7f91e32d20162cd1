// What the shell uses of the Markdown editor.
import type { ComponentType } from "react";
import type { EditorView } from "prosemirror-view";
import { createObservable } from "../base/observable";
import { markMilestone } from "../base/milestones";
import { createPort, notInstalled } from "./port";

export interface EditorCommands {
  undo(): boolean;
  redo(): boolean;
  [command: string]: unknown;
}

export interface EditorManagerState {
  view: EditorView | null;
  commands: EditorCommands | null;
  selectionState: Record<string, unknown> | null;
}

export interface EditorManager {
  getState(): EditorManagerState;
  subscribe(listener: () => void): () => void;
  requestSave(docId?: string): Promise<boolean>;
  isEditorDirty(): boolean;
}

const emptyEditorState = createObservable<EditorManagerState>({ view: null, commands: null, selectionState: null });

export interface EditorPort {
  /** Stores the factory of the parse worker; the parser creates the worker at its first use. */
  configureParserWorker(factory: () => Worker): void;
  markMilestone(name: string, time?: number): void;
  editorManager: EditorManager;
  loadOutlinePanel(): Promise<{ OutlinePanel: ComponentType<{ active: boolean }> }>;
  loadMarkdownCheatsheet(): Promise<{ default: ComponentType }>;
  loadCheatsheetShortcuts(): Promise<{ default: ComponentType }>;
}

let pendingWorkerFactory: (() => Worker) | null = null;

/** The factory handed over before the editor module installed its own configuration. */
export function takePendingParserWorkerFactory(): (() => Worker) | null {
  const factory = pendingWorkerFactory;
  pendingWorkerFactory = null;
  return factory;
}

export const editorPort = createPort<EditorPort>("editor", {
  configureParserWorker: (factory) => {
    pendingWorkerFactory = factory;
  },
  markMilestone,
  editorManager: {
    getState: () => ({ ...emptyEditorState.get() }),
    subscribe: emptyEditorState.subscribe,
    requestSave: async () => false,
    isEditorDirty: () => false,
  },
  loadOutlinePanel: () => Promise.reject(notInstalled("editor", "OutlinePanel")),
  loadMarkdownCheatsheet: () => Promise.reject(notInstalled("editor", "MarkdownCheatsheet")),
  loadCheatsheetShortcuts: () => Promise.reject(notInstalled("editor", "CheatsheetShortcuts")),
});
