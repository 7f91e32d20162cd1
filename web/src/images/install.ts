// Puts images and media behind the shell's ports: the viewer, the media
// preview and the resource panel (each loaded on first use), the hand-over
// of files to the system, the asset grant, and the reader of kept images
// for save-as. Starts this page's record of kept images in use, and collects
// the records nothing reaches any more once the window has settled.
import { Suspense, createElement } from "react";
import { lazyWithPreload, preloadWhenIdle } from "../base/lazy";
import { desktopFilePort } from "../bridge/filePort";
import { fsGrant } from "../bridge/grantPort";
import { documentsPort } from "../ports/documents";
import {
  mediaPort,
  type ImageViewerProps,
  type MediaPreviewDialogProps,
  type ResourceInfoPanelProps,
} from "../ports/media";
import { WaitingNote } from "../ui/chrome/Waiting";
import type { EditorView } from "prosemirror-view";
import { workspaceResourceFacts } from "./resourceInfo";
import { imageDb, imageReferences, imageStorage } from "./wiring";
import { scopedLog } from "../base/logger";
const log = scopedLog("imageStorage");

const ImageViewerLazy = lazyWithPreload<ImageViewerProps>(() => import("./ImageViewer"));
const MediaPreviewDialogLazy = lazyWithPreload<MediaPreviewDialogProps>(() => import("./MediaPreviewDialog"));
const ResourceInfoPanelLazy = lazyWithPreload<ResourceInfoPanelProps>(() => import("./ResourceInfoPanel"));

// Each view waits for its module inside its own boundary: the viewer and the panel behind the
// waiting note, a media window with nothing in its place.
const ImageViewer = (props: ImageViewerProps) =>
  createElement(Suspense, { fallback: createElement(WaitingNote) }, createElement(ImageViewerLazy, props));
const MediaPreviewDialog = (props: MediaPreviewDialogProps) =>
  createElement(Suspense, { fallback: null }, createElement(MediaPreviewDialogLazy, props));
const ResourceInfoPanel = (props: ResourceInfoPanelProps) =>
  createElement(Suspense, { fallback: createElement(WaitingNote) }, createElement(ResourceInfoPanelLazy, props));

const COLLECT_DELAY_MS = 30_000;

/** Every stored text that may mention a kept image: documents' files, this window's drafts, the draft mirror. */
async function* storedTexts(): AsyncIterable<string> {
  const docs = documentsPort();
  for (const draft of docs.drafts.snapshot().values()) yield draft.content;
  for (const entry of await docs.readMirrorEntries()) yield entry.content;
  for (const doc of await docs.documentStore.listDocuments()) {
    if (!doc.filePath) continue;
    await fsGrant.grantFileScope(doc.filePath);
    // A file that cannot be read stops the collection: what it says is unknown.
    yield await desktopFilePort().readText(doc.filePath);
  }
}

export async function collectKeptImages(): Promise<void> {
  const outcome = await imageReferences.collect(imageDb, storedTexts);
  if (outcome.kind === "done" && outcome.deleted.length)
    log.info(`已回收 ${outcome.deleted.length} 张不再被引用的暂存图片`);
  else if (outcome.kind === "stopped") log.warn("暂存图片回收已中止（有文本读不到，全部保留）:", outcome.error);
}

let started = false;

/** Places the fostered images of an open editor into a folder; the editor hands it in. */
export type MaterialiseInView = (
  view: EditorView,
  folder: string,
) => Promise<{ kind: "placed"; count: number } | { kind: "changed" }>;

export function installImagesPort(materialiseInView: MaterialiseInView): () => void {
  if (!started && typeof window !== "undefined") {
    started = true;
    imageReferences.start();
    window.addEventListener("pagehide", () => {
      imageReferences.end();
      imageDb.close();
    });
    setTimeout(() => void collectKeptImages(), COLLECT_DELAY_MS);
    preloadWhenIdle(MediaPreviewDialogLazy);
  }
  // The document library is installed right after the editor: give it the reader once it is there.
  queueMicrotask(() => documentsPort().setFosteredImageResolver((id) => imageStorage.readRecord(id)));
  const removeMedia = mediaPort.install({
    ...mediaPort(),
    ImageViewer,
    MediaPreviewDialog,
    ResourceInfoPanel,
    resourceFacts: workspaceResourceFacts,
    migrateFosteredImages: (async (target: EditorView | string, folder: string) => {
      if (typeof target === "string") return imageStorage.materialiseText(target, folder);
      const outcome = await materialiseInView(target, folder);
      return outcome.kind === "placed" ? outcome.count : null;
    }) as ReturnType<typeof mediaPort>["migrateFosteredImages"],
  });
  return () => {
    removeMedia();
    documentsPort().setFosteredImageResolver(null);
  };
}
