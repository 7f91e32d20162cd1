// The editor's context menu plugin: a right click in the editor never shows
// the browser's menu; outside a node selection it opens the editor's menu at
// the pointer, for the selection ("selected") or the cursor ("empty").
import { NodeSelection, Plugin, PluginKey, type EditorState } from "prosemirror-state";
import { createObservable } from "../../base/observable";
import type { EditorPlugin } from "../../markdown";
import type { MenuContext, PluginMenuItem } from "./contextMenuItems";
import { scopedLog } from "../../base/logger";
const log = scopedLog("ContextMenu");

export interface ContextMenuState {
  x: number;
  y: number;
  context: MenuContext;
}

export const contextMenu = createObservable<ContextMenuState | null>(null);

export function closeContextMenu(): void {
  contextMenu.set(null);
}

type ItemProvider = (state: EditorState, context: MenuContext) => PluginMenuItem[];
const providers = new Set<ItemProvider>();

/** Plugins add items to the menu; answers the removal. */
export function addContextMenuItems(provider: ItemProvider): () => void {
  providers.add(provider);
  return () => void providers.delete(provider);
}

/** The plugins' items; a failing provider is logged and skipped. */
export function pluginMenuItems(state: EditorState, context: MenuContext): PluginMenuItem[] {
  const out: PluginMenuItem[] = [];
  for (const provider of providers) {
    try {
      out.push(...provider(state, context));
    } catch (error) {
      log.error("动态菜单项提供者执行失败:", error);
    }
  }
  return out;
}

export function contextMenuPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("context-menu"),
    view: () => ({ destroy: closeContextMenu }),
    props: {
      handleDOMEvents: {
        contextmenu(view, event) {
          event.preventDefault();
          if (view.state.selection instanceof NodeSelection) return true;
          contextMenu.set({
            x: event.clientX,
            y: event.clientY,
            context: view.state.selection.empty ? "empty" : "selected",
          });
          return true;
        },
      },
    },
  });
}

export function contextMenuEditorPlugin(): EditorPlugin {
  return { name: "context-menu-behavior", pmPlugins: [contextMenuPlugin()] };
}
