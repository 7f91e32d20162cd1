// The editor's floating overlays by id (link tooltip, block handle, …): each
// is a component given the session's view, mounted by the editor as soon as
// it has a session; deferred ones load inside a lazy boundary. A second
// registration of an id is ignored.
import { Suspense, type ComponentType } from "react";
import type { EditorView } from "prosemirror-view";

export interface EditorOverlayProps {
  view: EditorView;
}

interface OverlayRecord {
  component: ComponentType<EditorOverlayProps>;
  deferred: boolean;
}

const overlays = new Map<string, OverlayRecord>();

export function registerEditorOverlay(id: string, component: ComponentType<EditorOverlayProps>, options: { deferred?: boolean } = {}): void {
  if (overlays.has(id)) return;
  overlays.set(id, { component, deferred: options.deferred ?? false });
}

export function registeredEditorOverlays(): ReadonlyMap<string, OverlayRecord> {
  return overlays;
}

/** Every registered overlay over one view. */
export function EditorOverlays({ view }: EditorOverlayProps) {
  const records = [...overlays.entries()];
  return (
    <>
      {records
        .filter(([, r]) => !r.deferred)
        .map(([id, r]) => (
          <r.component key={id} view={view} />
        ))}
      <Suspense fallback={null}>
        {records
          .filter(([, r]) => r.deferred)
          .map(([id, r]) => (
            <r.component key={id} view={view} />
          ))}
      </Suspense>
    </>
  );
}
