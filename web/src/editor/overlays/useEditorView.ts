// The shown editor's view for overlay components, following the editor manager.
import { useSyncExternalStore } from "react";
import type { EditorView } from "prosemirror-view";
import type { Observable } from "../../base/observable";
import { EditorManager } from "../editorManager";

const viewOf = () => EditorManager.getState().view;

export function useEditorView(): EditorView | null {
  return useSyncExternalStore(EditorManager.subscribe, viewOf, viewOf);
}

/** The value of a page store, re-rendering on its changes. */
export function useStore<T>(store: Pick<Observable<T>, "get" | "subscribe">): T {
  return useSyncExternalStore(store.subscribe, store.get, store.get);
}
