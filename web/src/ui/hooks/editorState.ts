import { useRef, useSyncExternalStore } from "react";
import { editorPort, type EditorManagerState } from "../../ports/editor";

type CommandState = Pick<EditorManagerState, "commands" | "selectionState">;

/** The editor's commands and selection state; re-renders only when either object changes identity. */
export function useEditorCommandState(): CommandState {
  const last = useRef<CommandState | null>(null);
  const read = () => {
    const { commands, selectionState } = editorPort().editorManager.getState();
    const prev = last.current;
    if (prev && prev.commands === commands && prev.selectionState === selectionState) return prev;
    last.current = { commands, selectionState };
    return last.current;
  };
  return useSyncExternalStore((l) => editorPort().editorManager.subscribe(l), read, read);
}
