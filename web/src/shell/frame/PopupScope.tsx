// A region that stays in place while the page scrolls (top bar, side
// columns, status bar): tooltips, drop-downs and popovers opened inside it
// are placed in one fixed layer, so they stay with what opened them.
import { ConfigProvider } from "antd";
import { useCallback, type ReactNode } from "react";

const LAYER_ID = "app-popup-layer";

function fixedLayer(): HTMLElement {
  let layer = document.getElementById(LAYER_ID);
  if (!layer) {
    layer = document.createElement("div");
    layer.id = LAYER_ID;
    layer.className = "app-popup-layer";
    document.body.appendChild(layer);
  }
  return layer;
}

export function PopupScope({ children }: { children?: ReactNode }) {
  const getPopupContainer = useCallback(() => fixedLayer(), []);
  return <ConfigProvider getPopupContainer={getPopupContainer}>{children}</ConfigProvider>;
}
