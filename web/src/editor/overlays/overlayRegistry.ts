// The editor's floating overlays by id: the editor mounts every registered
// component (the deferred ones inside a lazy boundary). A second
// registration of an id is ignored.
import type { ComponentType } from "react";
import type { EditorView } from "prosemirror-view";
import { createRegistry } from "../../base/registry";

/** What overlays drawn over one given view take. */
export interface EditorOverlayProps {
  view: EditorView;
}

export interface OverlayComponentRecord {
  key: string;
  component: ComponentType;
  deferred: boolean;
}

export const overlayComponents = createRegistry<OverlayComponentRecord>();

export function registerOverlayComponent(
  id: string,
  component: ComponentType,
  options: { deferred?: boolean } = {},
): void {
  overlayComponents.register({ key: id, component, deferred: options.deferred === true });
}
