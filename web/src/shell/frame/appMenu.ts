// The handlers the frame hands to the application menu, by key. The menu
// bar is empty until the application menu and its actions land; the
// handlers exist already and are the frame's.
import type { MenuProps } from "antd";
import type { ViewControls } from "./layoutState";

export interface MenuHandlers {
  createDocument(): void;
  closeDocument(): void;
  closeAllDocuments(): void;
  quit(): void;
  importDocument(): void;
  exportMarkdown(): void;
  exportHtml(): void;
  exportPdf(): void;
  exportPdfPlain(): void;
  view: ViewControls;
  toggleMarkdownSource(): void;
  toggleFullscreen(): void;
  loadSampleDocument(): void;
}

export interface AppMenu {
  items: NonNullable<MenuProps["items"]>;
  onClick: NonNullable<MenuProps["onClick"]>;
}

const NO_ITEMS: AppMenu["items"] = [];

export function useAppMenu(handlers: MenuHandlers): AppMenu {
  void handlers;
  return { items: NO_ITEMS, onClick: () => undefined };
}
