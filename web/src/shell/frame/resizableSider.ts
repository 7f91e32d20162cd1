// Drag-to-resize of a side panel: the width follows the pointer, at most
// once per animation frame, within the limits; a drag ends on mouse up
// anywhere, even outside the window.
import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { clampSiderWidth } from "./panelState";

export interface ResizableSiderOptions {
  defaultWidth: number;
  minWidth?: number;
  maxWidth?: number;
  edge?: "left" | "right";
  /** Called with the width a drag ended at. */
  onResizeEnd?(width: number): void;
}

export function useResizableSider({
  defaultWidth,
  minWidth = 180,
  maxWidth = 600,
  edge = "left",
  onResizeEnd,
}: ResizableSiderOptions) {
  const [width, setWidth] = useState(() => clampSiderWidth(defaultWidth, minWidth, maxWidth));
  const [isDragging, setDragging] = useState(false);
  const drag = useRef<{ startX: number; startWidth: number; pending: number; frame: number | null } | null>(null);
  const stop = useRef<(() => void) | null>(null);
  const endCallback = useRef(onResizeEnd);
  endCallback.current = onResizeEnd;

  // A width that arrives from outside (the stored layout read after mount)
  // replaces the current one unless a drag is running.
  useEffect(() => {
    if (!drag.current) setWidth(clampSiderWidth(defaultWidth, minWidth, maxWidth));
  }, [defaultWidth, minWidth, maxWidth]);

  useEffect(() => () => stop.current?.(), []);

  const handleMouseDown = useCallback(
    (event: ReactMouseEvent | MouseEvent) => {
      event.preventDefault();
      stop.current?.();
      const body = document.body;
      const state = { startX: event.clientX, startWidth: width, pending: width, frame: null as number | null };
      drag.current = state;
      setDragging(true);
      body.classList.add("sider-resizing");
      body.style.cursor = "col-resize";
      body.style.userSelect = "none";

      const onMove = (e: MouseEvent) => {
        const delta = e.clientX - state.startX;
        state.pending = clampSiderWidth(
          edge === "left" ? state.startWidth + delta : state.startWidth - delta,
          minWidth,
          maxWidth,
        );
        if (state.frame === null) {
          state.frame = requestAnimationFrame(() => {
            state.frame = null;
            setWidth(state.pending);
          });
        }
      };
      const finish = () => {
        if (state.frame !== null) cancelAnimationFrame(state.frame);
        state.frame = null;
        document.removeEventListener("mousemove", onMove);
        document.removeEventListener("mouseup", onUp);
        body.classList.remove("sider-resizing");
        body.style.cursor = "";
        body.style.userSelect = "";
        drag.current = null;
        stop.current = null;
      };
      const onUp = () => {
        const final = state.pending;
        finish();
        setWidth(final);
        setDragging(false);
        endCallback.current?.(final);
      };
      document.addEventListener("mousemove", onMove);
      document.addEventListener("mouseup", onUp);
      stop.current = finish;
    },
    [edge, maxWidth, minWidth, width],
  );

  return { width, isDragging, handleMouseDown };
}
