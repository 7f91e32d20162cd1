// A draggable edit panel anchored to a rectangle, rendered on the document
// body in page coordinates.
import { useEffect, useMemo, useRef, useState, type ReactNode, type MouseEvent as ReactMouseEvent } from "react";
import { createPortal } from "react-dom";
import { getUsableBand, placeBelowPreferred } from "../hooks/band";
import { OverlayGroup } from "./overlayStack";
import { useOverlay } from "./useOverlay";
import { Z_INDEX_PANEL } from "./zIndex";

export interface EditPanelProps {
  getAnchorRect(): DOMRect | { top: number; bottom: number; left: number; width: number } | null | undefined;
  onClose(): void;
  onSave?(): void;
  children?: ReactNode;
  className: string;
  width?: number;
  height?: number;
  dragHandleSelector?: string;
  clickOutsideIgnoreSelector?: string;
  overlayId?: string;
}

const MARGIN = 8;

function insideEditable(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest("[contenteditable]") !== null;
}

export function EditPanel({
  getAnchorRect,
  onClose,
  onSave,
  children,
  className,
  width = 800,
  height = 540,
  dragHandleSelector,
  clickOutsideIgnoreSelector = ".ant-select-dropdown, .ant-popover, .ant-color-picker, .ant-image-preview",
  overlayId = "edit-panel",
}: EditPanelProps) {
  const placement = useMemo(() => {
    // The panel never grows past the band between the bars (its body
    // scrolls instead) nor past the window's width.
    const band = getUsableBand();
    const maxHeight = Math.max(160, band.bottom - band.top - 2 * MARGIN);
    const shownWidth = Math.min(width, window.innerWidth - 2 * MARGIN);
    const shownHeight = Math.min(height, maxHeight);
    const rect = getAnchorRect();
    if (!rect)
      return { top: band.top + MARGIN + window.scrollY, left: MARGIN + window.scrollX, width: shownWidth, maxHeight };
    let left = rect.left + window.scrollX + rect.width / 2 - shownWidth / 2;
    left = Math.max(MARGIN + window.scrollX, Math.min(left, window.innerWidth + window.scrollX - shownWidth - MARGIN));
    const inner = { top: band.top + MARGIN, bottom: band.bottom - MARGIN };
    const top = placeBelowPreferred(rect, shownHeight, MARGIN, inner).top + window.scrollY;
    return { top, left, width: shownWidth, maxHeight };
  }, [getAnchorRect, width, height]);

  const [offset, setOffset] = useState({ x: 0, y: 0 });
  const drag = useRef<{ px: number; py: number; ox: number; oy: number } | null>(null);
  const latest = useRef({ onClose, onSave });
  latest.current = { onClose, onSave };
  const firstClass = className.split(/\s+/).filter(Boolean)[0] ?? "";

  useOverlay(overlayId, onClose, { group: OverlayGroup.EDIT_PANEL, exclusive: true });

  useEffect(() => {
    const move = (e: MouseEvent) => {
      const d = drag.current;
      if (d) setOffset({ x: e.clientX - d.px + d.ox, y: e.clientY - d.py + d.oy });
    };
    const up = () => {
      drag.current = null;
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
    return () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
    };
  }, []);

  useEffect(() => {
    const outside = (e: MouseEvent) => {
      const target = e.target instanceof Element ? e.target : null;
      if (target && clickOutsideIgnoreSelector && target.closest(clickOutsideIgnoreSelector)) return;
      if (target && firstClass && target.closest(`.${CSS.escape(firstClass)}`)) return;
      latest.current.onClose();
    };
    // The press that opened the panel must not close it.
    const timer = setTimeout(() => document.addEventListener("mousedown", outside), 0);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("mousedown", outside);
    };
  }, [clickOutsideIgnoreSelector, firstClass]);

  useEffect(() => {
    const key = (e: KeyboardEvent) => {
      if (e.key !== "Enter" || !(e.ctrlKey || e.metaKey) || insideEditable(e.target)) return;
      e.preventDefault();
      latest.current.onSave?.();
    };
    window.addEventListener("keydown", key);
    return () => window.removeEventListener("keydown", key);
  }, []);

  const press = (e: ReactMouseEvent<HTMLDivElement>) => {
    if (!dragHandleSelector) return;
    const target = e.target instanceof Element ? e.target : null;
    if (!target?.closest(dragHandleSelector)) return;
    e.preventDefault();
    drag.current = { px: e.clientX, py: e.clientY, ox: offset.x, oy: offset.y };
  };

  return createPortal(
    <div
      className={className}
      style={{
        position: "absolute",
        top: placement.top + offset.y,
        left: placement.left + offset.x,
        zIndex: Z_INDEX_PANEL,
        width: placement.width,
        maxHeight: placement.maxHeight,
        overflowY: "auto",
        ["--edit-panel-max-h" as string]: `${placement.maxHeight}px`,
      }}
      onMouseDown={press}
    >
      {children}
    </div>,
    document.body,
  );
}
