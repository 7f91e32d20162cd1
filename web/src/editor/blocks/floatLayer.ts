// The floating layer over a selected diagram or formula that carries its
// four resize handles. It lives on the document body (so the block's own
// overflow never clips the handles), lets pointer events through except on
// the handles, and is only built once the block is first selected.

export type Corner = "tl" | "tr" | "bl" | "br";

export interface DragHandlers {
  start(): void;
  move(dx: number, dy: number, corner: Corner): void;
  end(): void;
}

export interface FloatLayer {
  /** Covers the target's box while selected; hides the handles otherwise. */
  place(target: Element | null, selected: boolean): void;
  readonly element: HTMLDivElement | null;
  destroy(): void;
}

const CORNERS: Corner[] = ["tl", "tr", "bl", "br"];

export function createFloatLayer(prefix: string, handlers: DragHandlers): FloatLayer {
  let layer: HTMLDivElement | null = null;
  let target: Element | null = null;
  let selected = false;
  let dragging: { x: number; y: number; corner: Corner } | null = null;

  const position = () => {
    if (!layer) return;
    const rect = target?.getBoundingClientRect();
    const visible = selected && rect && rect.width > 0;
    layer.style.display = visible ? "block" : "none";
    layer.style.zIndex = selected ? "101" : "100";
    if (!visible || !rect) return;
    layer.style.top = `${rect.top + window.scrollY}px`;
    layer.style.left = `${rect.left + window.scrollX}px`;
    layer.style.width = `${rect.width}px`;
    layer.style.height = `${rect.height}px`;
  };
  const onMove = (e: PointerEvent) => {
    if (!dragging) return;
    handlers.move(e.clientX - dragging.x, e.clientY - dragging.y, dragging.corner);
    position();
  };
  const onUp = () => {
    if (!dragging) return;
    dragging = null;
    window.removeEventListener("pointermove", onMove);
    window.removeEventListener("pointerup", onUp);
    handlers.end();
    position();
  };
  const build = () => {
    layer = document.createElement("div");
    layer.className = `${prefix}-float`;
    layer.setAttribute("data-editor-chrome", "true");
    Object.assign(layer.style, { position: "absolute", pointerEvents: "none", display: "none" });
    for (const corner of CORNERS) {
      const handle = document.createElement("div");
      handle.className = `${prefix}-resize-handle ${prefix}-resize-handle--${corner}`;
      handle.style.pointerEvents = "auto";
      handle.addEventListener("pointerdown", (e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        e.stopPropagation();
        dragging = { x: e.clientX, y: e.clientY, corner };
        handlers.start();
        window.addEventListener("pointermove", onMove);
        window.addEventListener("pointerup", onUp);
      });
      layer.appendChild(handle);
    }
    document.body.appendChild(layer);
    window.addEventListener("resize", position);
    window.addEventListener("scroll", position, true);
  };

  return {
    place(next, isSelected) {
      target = next;
      selected = isSelected;
      if (!layer && selected) build();
      position();
    },
    get element() {
      return layer;
    },
    destroy() {
      onUp();
      window.removeEventListener("resize", position);
      window.removeEventListener("scroll", position, true);
      layer?.remove();
      layer = null;
    },
  };
}
