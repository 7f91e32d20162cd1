// The window's document session as a hook: its state, re-rendering on every
// change (a hand-over's render may wait for the editor's first paint of the
// document, see `subscribeFrame`), and its document actions. The first mount
// starts the session; later mounts only read it, so the runtime runs once
// per page.
import { useEffect, useMemo, useSyncExternalStore } from "react";
import type { DocumentSessionApi } from "../ports/documents";
import type { DocumentSession } from "./documentSession";
import { subscribeFrame } from "./handOver";

export function makeUseDocumentSession(session: DocumentSession) {
  let started = false;
  const subscribe = (listener: () => void) => subscribeFrame(session.store, listener);
  return function useDocumentSession(bootOpenPaths: readonly string[]): DocumentSessionApi {
    useEffect(() => {
      if (started) return;
      started = true;
      session.start(bootOpenPaths);
    }, [bootOpenPaths]);
    const state = useSyncExternalStore(subscribe, session.store.get, session.store.get);
    return useMemo(() => ({ ...state, ...session.api }), [state]);
  };
}
