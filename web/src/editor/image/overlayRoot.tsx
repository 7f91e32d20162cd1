// The image overlays of the window: the toolbar of the selected image and
// the insert, replace and crop dialogs, in a root of their own on the body.
import { Suspense, useSyncExternalStore } from "react";
import { createRoot, type Root } from "react-dom/client";
import { OverlayRootProvider } from "../../ui/overlays/OverlayRootProvider";
import { applyCrop } from "./imageActions";
import { lazyWithPreload } from "../../base/lazy";
import type { CropModalProps } from "./CropModal";
import { ImageInsertModal } from "./ImageInsertModal";
import { ImageToolbar } from "./ImageToolbar";
import { imageUi, openImageDialog } from "./imageUi";
import "./image.css";

// The crop dialog and its cropper load when the overlays first mount, before
// a crop can be asked for.
const CropModal = lazyWithPreload<CropModalProps>(async () => ({ default: (await import("./CropModal")).CropModal }));

function ImageOverlays() {
  const state = useSyncExternalStore(imageUi.subscribe, imageUi.get, imageUi.get);
  const { view, selected, dialog } = state;
  if (!view) return null;
  const close = () => openImageDialog(null);
  return (
    <>
      {selected && !dialog ? (
        <ImageToolbar key={selected.pos} view={view} node={selected.node} pos={selected.pos} />
      ) : null}
      {dialog?.kind === "insert" ? <ImageInsertModal view={view} onClose={close} /> : null}
      {dialog?.kind === "replace" ? <ImageInsertModal view={view} replacePos={dialog.pos} onClose={close} /> : null}
      {dialog?.kind === "crop" ? (
        <Suspense fallback={null}>
          <CropModal
            file={dialog.file}
            sourceKey={dialog.sourceKey}
            onCancel={close}
            onConfirm={async (cropped) => {
              if (await applyCrop(view, dialog.pos, cropped)) close();
            }}
          />
        </Suspense>
      ) : null}
    </>
  );
}

let root: Root | null = null;
let host: HTMLElement | null = null;
let users = 0;
let stopWatching: (() => void) | null = null;

function mount(): void {
  if (root || typeof document === "undefined") return;
  host = document.createElement("div");
  host.className = "image-overlays";
  document.body.appendChild(host);
  void CropModal.preload().catch(() => undefined);
  root = createRoot(host);
  root.render(
    <OverlayRootProvider>
      <ImageOverlays />
    </OverlayRootProvider>,
  );
}

/**
 * Keeps the overlays available while at least one editor view wants them;
 * they mount the first time an image is selected or a dialog opens.
 * Answers the release.
 */
export function mountImageOverlays(): () => void {
  users++;
  if (!stopWatching) {
    const check = () => {
      const { selected, dialog } = imageUi.get();
      if (users > 0 && (selected || dialog)) mount();
    };
    stopWatching = imageUi.subscribe(check);
    check();
  }
  let done = false;
  return () => {
    if (done) return;
    done = true;
    users--;
    // Editor views are rebuilt on every document load; keep the root over such a swap.
    queueMicrotask(() => {
      if (users > 0) return;
      stopWatching?.();
      stopWatching = null;
      root?.unmount();
      host?.remove();
      root = null;
      host = null;
    });
  };
}
