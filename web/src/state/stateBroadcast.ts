// A last-value broadcaster for in-window stores: late subscribers get the
// latest value at once, so a component mounted after a change still sees it.

export type BroadcastListener<T> = (value: T) => void;

export interface StateBroadcast<T> {
  /** Calls the listener now with the last value, if any, then on every notify. */
  subscribe(listener: BroadcastListener<T>): () => void;
  /** Remembers the value and hands it to every listener; a throwing listener does not stop the others. */
  notify(value: T): void;
  /** The last value, or null before the first notify. */
  getCurrent(): T | null;
}

export function createStateBroadcast<T>(): StateBroadcast<T> {
  const listeners = new Set<BroadcastListener<T>>();
  let hasValue = false;
  let current: T | null = null;

  const call = (listener: BroadcastListener<T>, value: T) => {
    try {
      listener(value);
    } catch {
      // One broken view must not keep the others stale.
    }
  };

  return {
    subscribe(listener) {
      listeners.add(listener);
      if (hasValue) call(listener, current as T);
      return () => {
        listeners.delete(listener);
      };
    },
    notify(value) {
      current = value;
      hasValue = true;
      for (const listener of [...listeners]) call(listener, value);
    },
    getCurrent() {
      return current;
    },
  };
}
