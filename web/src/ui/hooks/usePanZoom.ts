// Pan and zoom of a rendered diagram: drag to pan, wheel to zoom about the
// pointer, double click to centre at the initial scale.
import { useCallback, useEffect, useRef, useState } from "react";

export function usePanZoom({
  minScale = 0.25,
  maxScale = 10,
  initialScale = 1,
}: { minScale?: number; maxScale?: number; initialScale?: number } = {}) {
  const containerRef = useRef<HTMLDivElement | null>(null);
  const view = useRef({ scale: initialScale, x: 0, y: 0 });
  const [scale, setScale] = useState(initialScale);

  const target = () => containerRef.current?.querySelector<HTMLElement>("[data-pan-zoom]") ?? null;
  const apply = useCallback(() => {
    const el = target();
    if (!el) return;
    const { x, y, scale: s } = view.current;
    el.style.transformOrigin = "0 0";
    el.style.transform = `translate(${x}px, ${y}px) scale(${s})`;
    setScale(s);
  }, []);

  const zoomAbout = useCallback(
    (factor: number, px: number, py: number) => {
      const v = view.current;
      const next = Math.min(maxScale, Math.max(minScale, v.scale * factor));
      v.x = px - ((px - v.x) * next) / v.scale;
      v.y = py - ((py - v.y) * next) / v.scale;
      v.scale = next;
      apply();
    },
    [apply, maxScale, minScale],
  );

  const centre = useCallback(() => {
    const container = containerRef.current;
    const el = target();
    const svg = el?.querySelector("svg");
    if (!container || !el || !svg) return;
    el.style.transform = "";
    const box = container.getBoundingClientRect();
    const drawing = svg.getBoundingClientRect();
    view.current = { scale: initialScale, x: (box.width - drawing.width) / 2, y: (box.height - drawing.height) / 2 };
    apply();
  }, [apply, initialScale]);

  const zoomCentre = (factor: number) => {
    const box = containerRef.current?.getBoundingClientRect();
    if (box) zoomAbout(factor, box.width / 2, box.height / 2);
  };

  useEffect(() => {
    const container = containerRef.current;
    if (!container) return;
    container.style.cursor = "grab";
    let pan: { id: number; sx: number; sy: number; ox: number; oy: number } | null = null;
    const down = (e: PointerEvent) => {
      if (e.button !== 0) return;
      container.setPointerCapture?.(e.pointerId);
      pan = { id: e.pointerId, sx: e.clientX, sy: e.clientY, ox: view.current.x, oy: view.current.y };
      container.style.cursor = "grabbing";
      container.style.userSelect = "none";
    };
    const move = (e: PointerEvent) => {
      if (!pan || e.pointerId !== pan.id) return;
      view.current.x = pan.ox + e.clientX - pan.sx;
      view.current.y = pan.oy + e.clientY - pan.sy;
      apply();
    };
    const up = () => {
      if (!pan) return;
      pan = null;
      container.style.cursor = "grab";
      container.style.userSelect = "";
    };
    const wheel = (e: WheelEvent) => {
      e.preventDefault();
      const box = container.getBoundingClientRect();
      zoomAbout(e.deltaY < 0 ? 1.1 : 1 / 1.1, e.clientX - box.left, e.clientY - box.top);
    };
    container.addEventListener("pointerdown", down);
    container.addEventListener("pointermove", move);
    container.addEventListener("pointerup", up);
    container.addEventListener("pointercancel", up);
    container.addEventListener("wheel", wheel, { passive: false });
    container.addEventListener("dblclick", centre);
    return () => {
      container.removeEventListener("pointerdown", down);
      container.removeEventListener("pointermove", move);
      container.removeEventListener("pointerup", up);
      container.removeEventListener("pointercancel", up);
      container.removeEventListener("wheel", wheel);
      container.removeEventListener("dblclick", centre);
    };
  }, [apply, centre, zoomAbout]);

  return {
    containerRef,
    scale,
    zoomIn: () => zoomCentre(1.25),
    zoomOut: () => zoomCentre(1 / 1.25),
    zoomReset: centre,
    autoCenter: () => requestAnimationFrame(centre),
  };
}
