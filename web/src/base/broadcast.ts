// A tiny last-value broadcast: late subscribers receive the current value at
// once when it is set and truthy; a throwing listener never stops the others.

export interface Broadcast<T> {
  subscribe(listener: (value: T) => void): () => void;
  notify(value: T): void;
  getCurrent(): T | null;
}

export function createBroadcast<T>(): Broadcast<T> {
  const listeners = new Set<(value: T) => void>();
  let current: T | null = null;
  const call = (listener: (value: T) => void, value: T) => {
    try {
      listener(value);
    } catch {
      /* one subscriber's fault is its own */
    }
  };
  return {
    subscribe(listener) {
      const entry = (v: T) => listener(v);
      listeners.add(entry);
      if (current) call(entry, current);
      return () => listeners.delete(entry);
    },
    notify(value) {
      current = value;
      for (const listener of [...listeners]) call(listener, value);
    },
    getCurrent: () => current,
  };
}
