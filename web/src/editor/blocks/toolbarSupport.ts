// Shared parts of the block toolbars: following the editor, placement above
// the block, and a target the user dismissed staying hidden until another
// target comes.
import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";
import { placeAbovePreferred } from "../../ui/hooks/band";
import type { ViewHost } from "./mount";

/** Re-renders on every view update of the host's editor. */
export function useViewVersion(host: ViewHost): number {
  return useSyncExternalStore(host.subscribe, host.version, host.version);
}

/** Hides the toolbar for a target the user dismissed until another target comes. */
export function useDismissable<T>(target: T | null, identity: unknown): { shown: T | null; dismiss(): void } {
  const dismissed = useRef<unknown>(undefined);
  const [, force] = useState(0);
  if (target === null) dismissed.current = undefined;
  else if (dismissed.current !== undefined && dismissed.current !== identity) dismissed.current = undefined;
  return {
    shown: target !== null && dismissed.current !== identity ? target : null,
    dismiss: () => {
      dismissed.current = identity;
      force((n) => n + 1);
    },
  };
}

export interface Placement {
  top: number;
  left: number;
}

const MARGIN = 8;

/** Centred above the element (below when there is no room), kept inside the window. */
export function useBlockPlacement(
  element: Element | null,
  { height, gap = 8, assumedWidth }: { height: number; gap?: number; assumedWidth: number },
  deps: unknown,
): { ref: (el: HTMLElement | null) => void; placement: Placement | null } {
  const [toolbar, setToolbar] = useState<HTMLElement | null>(null);
  const [placement, setPlacement] = useState<Placement | null>(null);
  const [tick, setTick] = useState(0);
  useEffect(() => {
    const onResize = () => setTick((n) => n + 1);
    window.addEventListener("resize", onResize);
    window.addEventListener("scroll", onResize, true);
    return () => {
      window.removeEventListener("resize", onResize);
      window.removeEventListener("scroll", onResize, true);
    };
  }, []);
  useLayoutEffect(() => {
    if (!element) {
      setPlacement(null);
      return;
    }
    const rect = element.getBoundingClientRect();
    const width = toolbar?.offsetWidth || assumedWidth;
    const half = width / 2;
    const centre = rect.left + rect.width / 2;
    const left = Math.max(MARGIN + half, Math.min(centre, window.innerWidth - MARGIN - half)) - half;
    const top = placeAbovePreferred(rect, toolbar?.offsetHeight || height, gap).top;
    setPlacement((p) => (p && p.top === top && p.left === left ? p : { top, left }));
  }, [element, toolbar, assumedWidth, height, gap, tick, deps]);
  return { ref: setToolbar, placement };
}

/** Keeps presses on a toolbar (outside its inputs) from taking focus from the editor. */
export function keepEditorFocus(e: React.MouseEvent): void {
  const target = e.target as HTMLElement;
  if (target.closest("input, textarea, .ant-select, .ant-input-number")) return;
  e.preventDefault();
}
