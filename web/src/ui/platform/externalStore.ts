import { useCallback, useSyncExternalStore } from "react";

const subscribeToNothing = () => () => undefined;

/**
 * The renderer's external-store hook that can be switched off: while `active`
 * is false the component still reads the snapshot when it renders but is not
 * rendered again by changes.
 */
export function useActiveExternalStore<T>(
  subscribe: (listener: () => void) => () => void,
  getSnapshot: () => T,
  active = true,
): T {
  const sub = useCallback((l: () => void) => (active ? subscribe(l) : subscribeToNothing()), [active, subscribe]);
  return useSyncExternalStore(sub, getSnapshot, getSnapshot);
}
