// The right-click menu of the editing area outside the editor itself.
import { Menu, type MenuProps } from "antd";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import { logger } from "../../base/logger";
import { editorPort } from "../../ports/editor";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import { useUiLanguage } from "../../ui/hooks/useUiLanguage";
import type { ViewControls } from "./layoutState";
import {
  buildPageContextMenuItems,
  clampMenuPosition,
  hasActiveSelection,
  isEditableTarget,
  opensPageMenu,
  type Point,
} from "./pageMenu";
import { isLeftTab, LEFT_TAB_MENU_PREFIX } from "./panelState";

export interface PageContextMenuProps {
  children?: ReactNode;
  view: Pick<ViewControls, "toggleZenMode" | "showLeftTab">;
  onRefresh(): void;
  onBackToTop(): void;
  onToggleFullscreen(): void;
  onExportMarkdown(): void;
  onExportHtml(): void;
  isDark?: boolean;
  onToggleTheme(): void;
}

function editorSelectionEmpty(): boolean | null {
  const view = editorPort().editorManager.getState().view;
  return view ? view.state.selection.empty : null;
}

export function PageContextMenu({
  children,
  view,
  onRefresh,
  onBackToTop,
  onToggleFullscreen,
  onExportMarkdown,
  onExportHtml,
  isDark = false,
  onToggleTheme,
}: PageContextMenuProps) {
  const { t } = useTranslation();
  const language = useUiLanguage();
  const [position, setPosition] = useState<Point | null>(null);
  const popup = useRef<HTMLDivElement | null>(null);
  const close = useCallback(() => setPosition(null), []);

  useEffect(() => {
    const onContextMenu = (e: MouseEvent) => {
      e.preventDefault();
      if (opensPageMenu(e.target)) setPosition({ x: e.clientX, y: e.clientY });
    };
    const onMouseDown = (e: MouseEvent) => {
      if (e.button !== 2) return;
      // Keep a selection across the right-click; elsewhere keep the focus
      // where it is, except in a text field, where the caret should move.
      if (hasActiveSelection(editorSelectionEmpty(), window.getSelection())) e.preventDefault();
      else if (!isEditableTarget(e.target)) e.preventDefault();
    };
    document.addEventListener("contextmenu", onContextMenu);
    document.addEventListener("mousedown", onMouseDown, true);
    return () => {
      document.removeEventListener("contextmenu", onContextMenu);
      document.removeEventListener("mousedown", onMouseDown, true);
    };
  }, []);

  const open = position !== null;
  useOverlay("page-context-menu", close, { enabled: open, group: OverlayGroup.CONTEXT_MENU });

  useEffect(() => {
    if (!open) return;
    window.addEventListener("scroll", close, true);
    return () => window.removeEventListener("scroll", close, true);
  }, [open, close]);

  useLayoutEffect(() => {
    if (!position || !popup.current) return;
    const box = popup.current.getBoundingClientRect();
    const next = clampMenuPosition(
      position,
      { width: box.width, height: box.height },
      { width: window.innerWidth, height: window.innerHeight },
    );
    if (next.x !== position.x || next.y !== position.y) setPosition(next);
  }, [position]);

  // Rebuilt when the language or the theme changes.
  const items = useMemo(() => buildPageContextMenuItems((key) => t(key), isDark), [language, isDark, t]);

  const onClick: MenuProps["onClick"] = ({ key }) => {
    const handlers: Record<string, (() => void) | undefined> = {
      refresh: onRefresh,
      backToTop: onBackToTop,
      toggleFullscreen: onToggleFullscreen,
      toggleTheme: onToggleTheme,
      "export-markdown": onExportMarkdown,
      "export-html": onExportHtml,
      zenMode: view.toggleZenMode,
    };
    const tab = key.startsWith(LEFT_TAB_MENU_PREFIX) ? key.slice(LEFT_TAB_MENU_PREFIX.length) : null;
    const handler = tab !== null && isLeftTab(tab) ? () => view.showLeftTab(tab) : handlers[key];
    if (handler) handler();
    else logger.warn("ContextMenu", "未识别的菜单项 key: " + key);
    close();
  };

  return (
    <>
      <div
        className="context-menu-content"
        data-page-context-menu=""
        style={{ width: "100%", flex: 1, minHeight: 0, overflow: "auto" }}
      >
        {children}
      </div>
      {position
        ? createPortal(
            <>
              <div
                className="context-menu-backdrop"
                style={{ zIndex: 600 }}
                onClick={close}
                onContextMenu={(e) => {
                  e.preventDefault();
                  e.stopPropagation();
                  close();
                }}
              />
              <div
                ref={popup}
                className="context-menu-popup"
                style={{ position: "fixed", left: position.x, top: position.y, zIndex: 640 }}
              >
                <Menu
                  className="context-menu-menu"
                  mode="vertical"
                  selectable={false}
                  items={items}
                  onClick={onClick}
                />
              </div>
            </>,
            document.body,
          )
        : null}
    </>
  );
}
