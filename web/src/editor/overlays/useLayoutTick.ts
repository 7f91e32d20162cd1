// Re-renders a floating overlay at most once per animation frame after the
// editor's view updated, anything scrolled or the window was resized, so it
// can place itself again.
import { useEffect, useRef, useState } from "react";
import { viewUpdates } from "./viewUpdates";

export function useLayoutTick(enabled: boolean, onScroll?: () => void): number {
  const [tick, setTick] = useState(0);
  const scrollRef = useRef(onScroll);
  scrollRef.current = onScroll;
  useEffect(() => {
    if (!enabled) return;
    let frame = 0;
    const bump = () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        setTick((t) => t + 1);
      });
    };
    const scrolled = () => {
      scrollRef.current?.();
      bump();
    };
    const off = viewUpdates.subscribe(bump);
    window.addEventListener("scroll", scrolled, true);
    window.addEventListener("resize", scrolled);
    bump();
    return () => {
      off();
      cancelAnimationFrame(frame);
      window.removeEventListener("scroll", scrolled, true);
      window.removeEventListener("resize", scrolled);
    };
  }, [enabled]);
  return tick;
}
