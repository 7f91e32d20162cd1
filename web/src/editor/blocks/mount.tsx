// React roots of the block overlays (toolbars and edit panels), mounted on
// the document body outside the editor's own tree and configured like the
// rest of the page (locale, interface theme, pop-ups above the panels).
import type { ComponentType, ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { NodeSelection, Plugin, PluginKey, type EditorState } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { OverlayRootProvider } from "../../ui/overlays/OverlayRootProvider";
import { scopedLog } from "../../base/logger";
// Its lines carry their scope in their own texts.
const rawLog = scopedLog(null);

export interface MountedRoot {
  render(node: ReactNode): void;
  /** Unmounts on the next turn, so a component may close itself from its own handler. */
  unmount(): void;
}

export function mountOverlayRoot(className: string): MountedRoot {
  const container = document.createElement("div");
  container.className = className;
  container.setAttribute("data-editor-chrome", "true");
  document.body.appendChild(container);
  let root: Root | null = createRoot(container);
  return {
    render(node) {
      root?.render(<OverlayRootProvider>{node}</OverlayRootProvider>);
    },
    unmount() {
      const closing = root;
      root = null;
      setTimeout(() => {
        closing?.unmount();
        container.remove();
      }, 0);
    },
  };
}

export interface NodePanelOptions {
  view: EditorView;
  getPos(): number | undefined;
  anchor(): DOMRect;
  onClosed(): void;
}

/**
 * Opens an edit panel for the block at `getPos()` in a root of its own: the
 * block is node-selected first; closing unmounts the panel and gives the
 * focus back to the editor. Answers the function that closes it.
 */
export function openNodePanel(
  className: string,
  types: readonly string[],
  options: NodePanelOptions,
  render: (close: () => void) => ReactNode,
): () => void {
  const root = mountOverlayRoot(className);
  let closed = false;
  const close = () => {
    if (closed) return;
    closed = true;
    root.unmount();
    options.onClosed();
    options.view.focus();
  };
  const pos = options.getPos();
  const node = pos === undefined ? null : options.view.state.doc.nodeAt(pos);
  if (node && pos !== undefined && types.includes(node.type.name)) {
    options.view.dispatch(options.view.state.tr.setSelection(NodeSelection.create(options.view.state.doc, pos)));
  }
  root.render(render(close));
  return close;
}

/** What a toolbar component sees of its editor: the view and a change signal. */
export interface ViewHost {
  view: EditorView;
  subscribe(listener: () => void): () => void;
  /** Changes after every view update. */
  version(): number;
}

/**
 * A plugin that mounts one toolbar component for its editor the first time
 * `wanted` holds, and tells it about every view update afterwards.
 */
export function toolbarMountPlugin(
  name: string,
  wanted: (state: EditorState) => boolean,
  load: () => Promise<ComponentType<{ host: ViewHost }>>,
): Plugin {
  return new Plugin({
    key: new PluginKey(`${name}-mount`),
    view(view) {
      const listeners = new Set<() => void>();
      let version = 0;
      let mounted: MountedRoot | null = null;
      let loading = false;
      let destroyed = false;
      const host: ViewHost = {
        view,
        subscribe: (listener) => {
          listeners.add(listener);
          return () => listeners.delete(listener);
        },
        version: () => version,
      };
      const mount = () => {
        if (mounted || loading) return;
        loading = true;
        load().then(
          (Component) => {
            if (destroyed) return;
            mounted = mountOverlayRoot(name);
            mounted.render(<Component host={host} />);
          },
          (error) => {
            loading = false;
            rawLog.error(`[${name}] 工具栏加载失败:`, error);
          },
        );
      };
      if (wanted(view.state)) mount();
      return {
        update(updated) {
          version++;
          for (const listener of [...listeners]) listener();
          if (!mounted && wanted(updated.state)) mount();
        },
        destroy() {
          destroyed = true;
          mounted?.unmount();
        },
      };
    },
  });
}
