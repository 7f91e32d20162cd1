import { useEffect, useRef } from "react";
import { overlayStack, type OverlayGroupValue } from "./overlayStack";

/**
 * Keeps an overlay registered while it is enabled; closing it through the
 * stack calls the latest `close`. Disabling or unmounting unregisters it
 * without closing it.
 */
export function useOverlay(
  id: string,
  close: () => void,
  { enabled = true, group, exclusive = false }: { enabled?: boolean; group: OverlayGroupValue; exclusive?: boolean },
): void {
  const latest = useRef(close);
  latest.current = close;
  useEffect(() => {
    if (!enabled) return;
    const closeFn = () => latest.current();
    overlayStack.register(id, closeFn, { group, exclusive });
    return () => overlayStack.unregister(id, closeFn);
  }, [id, enabled, group, exclusive]);
}
