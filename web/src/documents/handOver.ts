// The documents the session hands the editor, told the moment they are
// handed: the editor can start taking one in the same task, before the frame
// has rendered the change. Only a change to another document counts; a text
// replaced under the same document (a reload) goes the frame's way, which
// sees its text and revision together.
//
// While the editor puts a handed document's first part on screen (a long
// text's preview, or a document put back whole from what was kept for it),
// the frame's render of the hand-over waits for that part's paint: rendered
// first, the frame's tens of milliseconds of work stood between the
// hand-over and the first text, and the text waited for them.
import type { Observable } from "../base/observable";
import type { DocumentSessionState } from "../ports/documents";

/**
 * Told a handed document; may answer a promise that settles once the
 * document's first part (or all of it, when it was put back at once) has
 * been painted, which the frame's render of the hand-over waits for.
 */
export type HandOver = (docId: string, text: string, revision: number) => Promise<void> | null | void;

type SessionStore = Pick<Observable<DocumentSessionState>, "get" | "subscribe">;

/** The longest the frame's render of a hand-over waits for the editor's first paint of it. */
export const FRAME_HOLD_MS = 100;

interface Follow {
  /** Followers of the store's hand-overs. */
  followers: number;
  /** Settles when the frame may render again; null while it need not wait. */
  hold: Promise<void> | null;
}

const follows = new WeakMap<object, Follow>();

function followOf(store: object): Follow {
  let follow = follows.get(store);
  if (!follow) follows.set(store, (follow = { followers: 0, hold: null }));
  return follow;
}

export function followHandOvers(store: SessionStore, show: HandOver) {
  let last = store.get().activeDocId;
  const follow = followOf(store);
  follow.followers++;
  const stop = store.subscribe(() => {
    const state = store.get();
    if (state.activeDocId === last) return;
    last = state.activeDocId;
    // The frame shows the editor only for the active tab of a loaded session.
    if (last === null || !state.isLoaded || state.initError !== null || state.workset.activeKey !== last) return;
    const painted = show(last, state.activeDocContent, state.contentRevisions[last] ?? 0);
    if (!painted) return;
    const cap = new Promise<void>((resolve) => setTimeout(resolve, FRAME_HOLD_MS));
    const hold: Promise<void> = Promise.race([painted.catch(() => undefined), cap]).then(() => {
      if (follow.hold === hold) follow.hold = null;
    });
    follow.hold = hold;
  });
  return () => {
    follow.followers--;
    stop();
  };
}

/**
 * Subscribes the frame to the session's changes. While the editor follows
 * hand-overs, changes are told a microtask later, together: a hand-over
 * often comes in the same task as other changes just before it (the new
 * document's entry), and the editor, subscribed after the frame, takes it
 * before the frame is told. When the editor answered that it paints the
 * handed document's first part, they are told after that paint (at most
 * `FRAME_HOLD_MS` later), with every change that came meanwhile. With no
 * editor following, every change is told at once.
 */
export function subscribeFrame(store: SessionStore, listener: () => void): () => void {
  const follow = followOf(store);
  let waiting = false;
  let live = true;
  const tell = () => {
    waiting = false;
    if (live) listener();
  };
  const stop = store.subscribe(() => {
    if (waiting) return;
    if (follow.followers === 0 && follow.hold === null) return listener();
    waiting = true;
    queueMicrotask(() => {
      const hold = follow.hold;
      if (hold === null) tell();
      else void hold.then(tell);
    });
  });
  return () => {
    live = false;
    stop();
  };
}
