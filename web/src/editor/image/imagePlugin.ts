// The editing side of images, added to the engine's "image-editor" plugin
// record: the node views, normalisation between inline and block images,
// the insert shortcut, the upload adapter through which pasted and dropped
// image files reach the document, the record of kept images this page uses
// (and of those the clipboard holds), and the overlays (toolbar, dialogs).
import type { Node, Slice } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState, type Transaction } from "prosemirror-state";
import { AttrStep, ReplaceAroundStep, ReplaceStep } from "prosemirror-transform";
import { keymap } from "prosemirror-keymap";
import type { EditorView } from "prosemirror-view";
import { editorViewSlice, type EditorContext, type EditorPlugin } from "../../markdown";
import { imageReferences } from "../../images/wiring";
import { ImageNodeView, scheduleFloatLayout } from "./imageNodeView";
import { imageUi, openImageDialog } from "./imageUi";
import { insertImageFile, recordInsertPosition, selectedImage } from "./insertImage";
import { imageNormalisePlugin, joinBlockImageBackward } from "./normalise";
import { recordEditorWidth } from "./sizes";
import { mountImageOverlays } from "./overlayRoot";
import { PerBlock } from "../perBlock";

/** The upload adapter that stores an image file and inserts it at the selection. */
export const IMAGE_UPLOAD_ADAPTER = "image";

const isImage = (node: Node) => node.type.name === "image" || node.type.name === "blockImage";

function keysIn(fragmentOwner: { descendants(f: (node: Node) => boolean | void): void }, out: Set<string>): void {
  fragmentOwner.descendants((node) => {
    if (isImage(node) && node.attrs.idbKey) out.add(String(node.attrs.idbKey));
    return true;
  });
}

function keysOfSlice(slice: Slice, out: Set<string>): void {
  keysIn(slice.content, out);
}

/** The kept-image keys a transaction brings into the document. */
function keysBrought(tr: Transaction): Set<string> {
  const out = new Set<string>();
  for (const step of tr.steps) {
    if (step instanceof ReplaceStep || step instanceof ReplaceAroundStep)
      keysOfSlice((step as unknown as { slice: Slice }).slice, out);
    else if (step instanceof AttrStep && step.attr === "idbKey" && step.value) out.add(String(step.value));
  }
  return out;
}

const trackerKey = new PluginKey("image-kept-keys");

/** The kept-image keys of each top-level block (the block's own and those inside it). */
const blockKeys = new PerBlock<readonly string[]>((block) => {
  const keys = new Set<string>();
  if (isImage(block) && block.attrs.idbKey) keys.add(String(block.attrs.idbKey));
  keysIn(block, keys);
  return [...keys];
});

/** Every kept image that appears in a document of this page is recorded as in use for the page's life. */
function keptImageTracker(): Plugin {
  return new Plugin({
    key: trackerKey,
    warmUp: blockKeys.warmUp,
    state: {
      init(_config, state: EditorState) {
        const keys = new Set<string>();
        state.doc.forEach((block) => blockKeys.of(block).forEach((key) => keys.add(key)));
        imageReferences.remember(keys);
        return null;
      },
      apply(tr) {
        if (tr.docChanged) {
          const keys = keysBrought(tr);
          if (keys.size) imageReferences.remember(keys);
        }
        return null;
      },
    },
    props: {
      handleDOMEvents: {
        copy: (view) => holdSelection(view),
        cut: (view) => holdSelection(view),
      },
    },
  });
}

function holdSelection(view: EditorView): boolean {
  const keys = new Set<string>();
  keysOfSlice(view.state.selection.content(), keys);
  imageReferences.holdClipboard([...keys]);
  return false;
}

/** `data-dragging="image"` on the editor while files are dragged over it. */
function dragMarker(): Plugin {
  let depth = 0;
  let dom: HTMLElement | null = null;
  const clear = () => {
    depth = 0;
    dom?.removeAttribute("data-dragging");
  };
  const hasFiles = (e: DragEvent) => Array.from(e.dataTransfer?.types ?? []).includes("Files");
  return new Plugin({
    view(view) {
      dom = view.dom as HTMLElement;
      const onVisibility = () => {
        if (document.visibilityState === "hidden") clear();
      };
      document.addEventListener("visibilitychange", onVisibility);
      return { destroy: () => document.removeEventListener("visibilitychange", onVisibility) };
    },
    props: {
      handleDOMEvents: {
        dragenter: (view, e) => {
          if (hasFiles(e)) {
            depth++;
            (view.dom as HTMLElement).setAttribute("data-dragging", "image");
          }
          return false;
        },
        dragleave: (_view, e) => {
          if (hasFiles(e) && --depth <= 0) clear();
          return false;
        },
        drop: () => {
          clear();
          return false;
        },
      },
    },
  });
}

/** Opens the insert dialog, remembering where the cursor was. */
export function openImageInsertDialog(view: EditorView): boolean {
  recordInsertPosition(view);
  imageUi.set((s) => ({ ...s, view }));
  openImageDialog({ kind: "insert" });
  return true;
}

const overlaysKey = new PluginKey("image-overlays");

function overlaysAndAdapter(context: () => EditorContext | null): Plugin {
  return new Plugin({
    key: overlaysKey,
    view(view) {
      const unmount = mountImageOverlays();
      const el = view.dom as HTMLElement;
      // The editor's width is read when it changes (a resize observer reports
      // it after layout, the first time once it is laid out), never inside a
      // transaction or while the view is made, where reading it would force a
      // layout of the whole document (the view is made anew at every load).
      // The observer's entry carries the width: the editor has no border nor
      // scroll bar of its own, so its border box is its client width, and
      // reading clientWidth in the callback would lay the page out again when
      // an observer called before it has changed the layout.
      const measure = () => {
        if (el.clientWidth) recordEditorWidth(el.clientWidth);
      };
      const observed = (entries: readonly ResizeObserverEntry[]) => {
        const box = entries[entries.length - 1]?.borderBoxSize?.[0];
        if (box) recordEditorWidth(Math.round(box.inlineSize));
        else measure();
      };
      const sized = typeof ResizeObserver === "function" ? new ResizeObserver(observed) : null;
      sized?.observe(el);
      // The overlays hear of an update while an image is selected (the
      // toolbar follows the layout) or when the selected image changes; an
      // update with no image selected before or after changes nothing there.
      const follow = () => {
        const selected = selectedImage(view);
        const shown = imageUi.get();
        if (selected || shown.selected || shown.view !== view)
          imageUi.set((s) => ({ ...s, view, selected, layout: s.layout + 1 }));
        scheduleFloatLayout();
      };
      if (!sized) measure();
      follow();
      // The session is in the context once the view exists: give it the adapter then.
      queueMicrotask(() => {
        const session = context()?.get(editorViewSlice) as {
          protocols?: { upload?: { registerAdapter(n: string, f: (file: File) => Promise<unknown>): void } };
        } | null;
        session?.protocols?.upload?.registerAdapter(IMAGE_UPLOAD_ADAPTER, async (file: File) => {
          const stored = await insertImageFile(view, file);
          if (!stored) throw new Error("图片未插入");
          return { url: stored.src, name: file.name, size: file.size, type: file.type };
        });
      });
      const onResize = () => {
        if (!sized) measure();
        follow();
      };
      window.addEventListener("resize", onResize);
      const onScroll = () => {
        scheduleFloatLayout();
        if (imageUi.get().selected) imageUi.set((s) => ({ ...s, layout: s.layout + 1 }));
      };
      document.addEventListener("scroll", onScroll, true);
      return {
        update: follow,
        destroy() {
          sized?.disconnect();
          window.removeEventListener("resize", onResize);
          document.removeEventListener("scroll", onScroll, true);
          imageUi.set((s) => (s.view === view ? { ...s, view: null, selected: null, dialog: null } : s));
          unmount();
        },
      };
    },
  });
}

/** The editing side of the engine's image plugin record. */
export function withImageEditing(plugin: EditorPlugin): EditorPlugin {
  let context: EditorContext | null = null;
  const nodes = (plugin.nodes ?? []).map((n) =>
    n.name === "image" || n.name === "blockImage"
      ? {
          ...n,
          nodeView: (node: Node, view: EditorView, getPos: () => number | undefined) =>
            new ImageNodeView(node, view, getPos),
        }
      : n,
  );
  return {
    ...plugin,
    nodes,
    onInit(ctx) {
      context = ctx;
      plugin.onInit?.(ctx);
    },
    pmPlugins: [
      ...(plugin.pmPlugins ?? []),
      keptImageTracker(),
      imageNormalisePlugin(),
      dragMarker(),
      keymap({
        "Mod-Alt-i": (_s, _d, view) => (view ? openImageInsertDialog(view) : false),
        "Mod-Alt-I": (_s, _d, view) => (view ? openImageInsertDialog(view) : false),
        Backspace: joinBlockImageBackward,
      }),
      overlaysAndAdapter(() => context),
    ],
  };
}
