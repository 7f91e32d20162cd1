// The editor's context menu at the pointer, over a backdrop that closes it.
// It closes on Escape, on any scroll, on a click outside and after an action.
import { useEffect } from "react";
import { Button, Dropdown, type MenuProps } from "antd";
import { useTranslation } from "react-i18next";
import type { EditorView } from "prosemirror-view";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import { useEditorView, useStore } from "../overlays/useEditorView";
import { buildContextMenu, type MenuNode } from "./contextMenuItems";
import { closeContextMenu, contextMenu, pluginMenuItems, type ContextMenuState } from "./contextMenuPlugin";
import "./toolbar.css";
import { scopedLog } from "../../base/logger";
const log = scopedLog("ContextMenu");

type Items = NonNullable<MenuProps["items"]>;

function toItems(
  nodes: readonly MenuNode[],
  view: EditorView,
  run: (f: (v: EditorView) => unknown) => void,
  index = { n: 0 },
): Items {
  return nodes.map((node) => {
    if (node.kind === "divider") return { type: "divider" as const, key: `divider-${index.n++}` };
    if (node.kind === "row") {
      return {
        key: node.key,
        className: "editor-context-menu__row",
        label: (
          <span className="editor-context-menu__row-buttons">
            {node.items.map((item) => (
              <Button
                key={item.key}
                size="small"
                type="text"
                data-menu-key={item.key}
                onClick={(e) => {
                  e.stopPropagation();
                  run(item.run);
                }}
              >
                {item.label}
              </Button>
            ))}
          </span>
        ),
      };
    }
    if (node.children) return { key: node.key, label: node.label, children: toItems(node.children, view, run, index) };
    return { key: node.key, label: node.label, disabled: node.disabled, onClick: () => node.run && run(node.run) };
  });
}

export function ContextMenu() {
  const state = useStore(contextMenu);
  const view = useEditorView();
  return state && view ? <OpenMenu key={`${state.x}:${state.y}`} menu={state} view={view} /> : null;
}

function OpenMenu({ menu, view }: { menu: ContextMenuState; view: EditorView }) {
  const { t } = useTranslation("editor");
  useOverlay("context-menu", closeContextMenu, { group: OverlayGroup.CONTEXT_MENU, exclusive: true });
  useEffect(() => {
    const onScroll = () => closeContextMenu();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") closeContextMenu();
    };
    window.addEventListener("scroll", onScroll, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, []);
  const run = (f: (v: EditorView) => unknown) => {
    closeContextMenu();
    try {
      void Promise.resolve(f(view)).catch((error) => log.error("菜单命令执行失败:", error));
    } catch (error) {
      log.error("菜单命令执行失败:", error);
    }
  };
  const nodes = buildContextMenu(view.state, menu.context, pluginMenuItems(view.state, menu.context), (key) => t(key));
  if (!nodes.length) return null;
  return (
    <>
      <div
        className="editor-context-menu__backdrop"
        onMouseDown={closeContextMenu}
        onContextMenu={(e) => {
          e.preventDefault();
          closeContextMenu();
        }}
      />
      <Dropdown
        open
        rootClassName="editor-context-menu"
        menu={{ items: toItems(nodes, view, run) }}
        styles={{ root: { zIndex: 640 } }}
      >
        <span
          className="editor-context-menu__anchor"
          data-testid="editor-context-menu"
          style={{ top: menu.y, left: menu.x }}
        />
      </Dropdown>
    </>
  );
}
