// The page context menu's items, placement and target tests. Pure, apart
// from reading the selection and the element tree it is handed.
import type { MenuProps } from "antd";
import { createElement } from "react";
import { IconFont } from "../../ui/chrome/IconFont";
import { LEFT_SIDER_TABS, LEFT_TAB_MENU_PREFIX, type LeftTab } from "./panelState";

export const LEFT_TAB_ICONS: Record<LeftTab, string> = {
  documents: "mdicon-wendang",
  workspace: "mdicon-wenjianjia",
  search: "mdicon-sousuo",
  outline: "mdicon-biaoti",
  cheatsheet: "mdicon-tishi",
  shortcuts: "mdicon-diannao",
};

export const EDITABLE_TARGET_SELECTOR =
  '.ProseMirror, [contenteditable]:not([contenteditable="false"]), input, textarea, select';
export const OWN_CONTEXT_MENU_SELECTOR = "[data-own-context-menu]";
export const PAGE_CONTEXT_MENU_SELECTOR = "[data-page-context-menu]";

const elementOf = (target: EventTarget | null): Element | null =>
  target instanceof Element ? target : target instanceof Node ? target.parentElement : null;

export function isEditableTarget(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(EDITABLE_TARGET_SELECTOR) !== null;
}

export function isInsideEditor(target: EventTarget | null): boolean {
  return elementOf(target)?.closest(".ProseMirror") != null;
}

/** Where a right-click opens the page menu: inside its wrapper, outside the editor and outside elements with their own menu. */
export function opensPageMenu(target: EventTarget | null): boolean {
  const el = elementOf(target);
  if (!el || isInsideEditor(el)) return false;
  return el.closest(PAGE_CONTEXT_MENU_SELECTOR) !== null && el.closest(OWN_CONTEXT_MENU_SELECTOR) === null;
}

export function hasActiveSelection(editorSelectionEmpty: boolean | null, selection: Selection | null): boolean {
  return editorSelectionEmpty === false || (selection !== null && !selection.isCollapsed);
}

export interface Point {
  x: number;
  y: number;
}

/** Moves a menu of the given size inside the window, keeping `margin` pixels to every edge. */
export function clampMenuPosition(
  at: Point,
  size: { width: number; height: number },
  viewport: { width: number; height: number },
  margin = 4,
): Point {
  let { x, y } = at;
  if (x + size.width + margin > viewport.width) x = viewport.width - size.width - margin;
  if (y + size.height + margin > viewport.height) y = viewport.height - size.height - margin;
  return { x: Math.max(margin, x), y: Math.max(margin, y) };
}

export type PageMenuKey =
  | "refresh"
  | "backToTop"
  | "toggleFullscreen"
  | "toggleTheme"
  | "export-markdown"
  | "export-html"
  | "zenMode"
  | `${typeof LEFT_TAB_MENU_PREFIX}${LeftTab}`;

const icon = (glyph: string) => createElement(IconFont, { type: glyph });

export function buildPageContextMenuItems(
  t: (key: string) => string,
  isDark: boolean,
): NonNullable<MenuProps["items"]> {
  return [
    { key: "refresh", label: t("layout:contextMenu.refresh"), icon: icon("mdicon-chongzhi") },
    { key: "backToTop", label: t("layout:contextMenu.backToTop"), icon: icon("mdicon-huidaodingbu") },
    { type: "divider" },
    { key: "toggleFullscreen", label: t("layout:contextMenu.fullscreen"), icon: icon("mdicon-quanping") },
    {
      key: "toggleTheme",
      label: t(isDark ? "layout:contextMenu.lightMode" : "layout:contextMenu.darkMode"),
      icon: icon(isDark ? "mdicon-light" : "mdicon-dark"),
    },
    { type: "divider" },
    ...LEFT_SIDER_TABS.map(({ tab, labelKey }) => ({
      key: `${LEFT_TAB_MENU_PREFIX}${tab}`,
      label: t(labelKey),
      icon: icon(LEFT_TAB_ICONS[tab]),
    })),
    { type: "divider" },
    {
      key: "exportAs",
      label: t("layout:contextMenu.exportAs"),
      icon: icon("mdicon-xiazai"),
      children: [
        { key: "export-markdown", label: t("documents:exportAsMarkdown"), icon: icon("mdicon-markdown") },
        { key: "export-html", label: t("documents:exportAsHtml"), icon: icon("mdicon-html") },
      ],
    },
    { type: "divider" },
    { key: "zenMode", label: t("layout:menu.zenMode"), icon: icon("mdicon-duanluo") },
  ];
}
