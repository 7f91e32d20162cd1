// Mounts the registered editor overlays inside the editor's area.
import { Suspense } from "react";
import { overlayComponents } from "./overlayRegistry";
import { useStore } from "./useEditorView";

export function EditorOverlays() {
  const records = [...useStore(overlayComponents).values()];
  const now = records.filter((r) => !r.deferred);
  const later = records.filter((r) => r.deferred);
  return (
    <>
      {now.map(({ key, component: Overlay }) => (
        <Overlay key={key} />
      ))}
      {later.length > 0 ? (
        <Suspense fallback={null}>
          {later.map(({ key, component: Overlay }) => (
            <Overlay key={key} />
          ))}
        </Suspense>
      ) : null}
    </>
  );
}
