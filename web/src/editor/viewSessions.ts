// Which session a view belongs to, for features that need the session's
// context (writing a fragment, parsing a paste) while holding only the view.
import type { EditorView } from "prosemirror-view";
import type { EditorSession } from "./editorSession";

const viewSessions = new WeakMap<EditorView, EditorSession>();

export function rememberSession(view: EditorView, session: EditorSession): void {
  viewSessions.set(view, session);
}

export function sessionOfView(view: EditorView | null | undefined): EditorSession | null {
  return (view && viewSessions.get(view)) ?? null;
}
