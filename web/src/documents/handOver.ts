// The documents the session hands the editor, told the moment they are
// handed: the editor can start taking one in the same task, before the frame
// has rendered the change. Only a change to another document counts; a text
// replaced under the same document (a reload) goes the frame's way, which
// sees its text and revision together.
import type { Observable } from "../base/observable";
import type { DocumentSessionState } from "../ports/documents";

export type HandOver = (docId: string, text: string, revision: number) => void;

export function followHandOvers(store: Pick<Observable<DocumentSessionState>, "get" | "subscribe">, show: HandOver) {
  let last = store.get().activeDocId;
  return store.subscribe(() => {
    const state = store.get();
    if (state.activeDocId === last) return;
    last = state.activeDocId;
    // The frame shows the editor only for the active tab of a loaded session.
    if (last === null || !state.isLoaded || state.initError !== null || state.workset.activeKey !== last) return;
    show(last, state.activeDocContent, state.contentRevisions[last] ?? 0);
  });
}
