// One media window per open media entry, drawn after the status bar.
import { useSyncExternalStore } from "react";
import { mediaPort } from "../../ports/media";
import type { OpenMediaStore } from "./mediaStores";

export function MediaWindows({ store }: { store: OpenMediaStore }) {
  const entries = useSyncExternalStore(store.subscribe, store.get, store.get);
  const { MediaPreviewDialog } = mediaPort();
  if (!MediaPreviewDialog) return null;
  return (
    <>
      {entries.map((entry) => (
        <MediaPreviewDialog
          key={entry.id}
          id={entry.id}
          path={entry.path}
          presentation={entry.presentation}
          maximized={entry.maximized}
          siblings={entry.siblings}
          onNavigateTrack={(step: 1 | -1) => store.navigateTrack(entry.id, step)}
          onMaximizedChange={(flag: boolean) => store.setMaximized(entry.id, flag)}
          onPresentationChange={(p: "modal" | "docked") => store.setPresentation(entry.id, p)}
          onClose={() => store.close(entry.id)}
        />
      ))}
    </>
  );
}
