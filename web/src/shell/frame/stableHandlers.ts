// Handlers of a fixed identity for the frame's memoised parts: each member
// calls the function of the same name handed at the latest render, so a part
// given them re-renders only when what it shows changes.
import { useRef, useState } from "react";

type Handlers = Record<string, (...args: never[]) => unknown>;

export function useStableHandlers<T extends Handlers>(handlers: T): T {
  const latest = useRef(handlers);
  latest.current = handlers;
  const [stable] = useState(() => {
    const out: Record<string, unknown> = {};
    for (const key of Object.keys(handlers))
      out[key] = (...args: never[]) => (latest.current[key] as (...a: never[]) => unknown)(...args);
    return out as T;
  });
  return stable;
}
