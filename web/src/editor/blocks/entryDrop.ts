// Workspace entries dragged from the tree, and files dropped from the file
// manager, become references in the document: one Markdown link per file
// (images as images), relative to the document's folder, inserted as
// Markdown at the drop point.
import { Plugin, PluginKey, TextSelection } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { translate } from "../../i18n";
import { showNotice } from "../../ui/actions";
import { insertAsMarkdown } from "../clipboard/clipboard";
import { probeDropPaths } from "../dropPathProbe";
import { markdownReference } from "../../documents/linkTarget";
import { activeDocumentDir } from "../links/openLink";
import { scopedLog } from "../../base/logger";
const log = scopedLog("entry-drop");

/** The drag type of workspace entries: a JSON array of paths. */
export const ENTRY_DRAG_TYPE = "application/x-ravlomd-entries";

function hasEntries(event: DragEvent): boolean {
  return Boolean(event.dataTransfer && [...event.dataTransfer.types].includes(ENTRY_DRAG_TYPE));
}

/** Files from outside the page (their list is readable only at the drop). */
function hasFiles(event: DragEvent): boolean {
  return Boolean(event.dataTransfer && [...event.dataTransfer.types].includes("Files") && !hasEntries(event));
}

/** The file paths of an entries drag: non-empty texts only; unreadable data gives none. */
export function entryPaths(raw: string): string[] {
  try {
    const value = JSON.parse(raw) as unknown;
    return Array.isArray(value) ? value.filter((p): p is string => typeof p === "string" && p.trim() !== "") : [];
  } catch {
    return [];
  }
}

/** The references of files, joined by blank lines. */
export function referencesOf(paths: readonly string[], baseDir: string | null): string {
  return paths.map((path) => markdownReference(path, baseDir)).join("\n\n");
}

function placeCursor(view: EditorView, event: DragEvent): boolean {
  const at = view.posAtCoords({ left: event.clientX, top: event.clientY });
  if (!at) return false;
  const $pos = view.state.doc.resolve(at.pos);
  view.dispatch(view.state.tr.setSelection(TextSelection.near($pos)).setMeta("addToHistory", false));
  return true;
}

async function insertReferences(view: EditorView, paths: readonly string[]): Promise<void> {
  if (view.isDestroyed || paths.length === 0) return;
  await insertAsMarkdown(view, referencesOf(paths, activeDocumentDir()));
  if (!view.isDestroyed) view.focus();
}

function dropEntries(view: EditorView, event: DragEvent): void {
  const paths = entryPaths(event.dataTransfer?.getData(ENTRY_DRAG_TYPE) ?? "");
  if (paths.length === 0) {
    showNotice({ level: "info", title: translate("editor:entryDrop.foldersOnly") }, "entry-drop:folders-only");
    return;
  }
  if (!placeCursor(view, event)) {
    showNotice({ level: "info", title: translate("editor:entryDrop.outsideBody") }, "entry-drop:outside-body");
    return;
  }
  void insertReferences(view, paths);
}

function dropFiles(view: EditorView, event: DragEvent): void {
  const files = [...(event.dataTransfer?.files ?? [])];
  if (!placeCursor(view, event)) {
    showNotice({ level: "info", title: translate("editor:entryDrop.outsideBody") }, "entry-drop:outside-body");
    return;
  }
  void probeDropPaths(files).then((paths) => {
    const known = (paths ?? []).filter((p) => p !== "");
    if (known.length === 0) log.warn("拖入的文件没有取到路径，未插入引用");
    return insertReferences(view, known);
  });
}

export function entryDropPlugin(): Plugin {
  let depth = 0;
  const mark = (view: EditorView, on: boolean) => {
    if (on) view.dom.setAttribute("data-entry-drop", "true");
    else view.dom.removeAttribute("data-entry-drop");
  };
  return new Plugin({
    key: new PluginKey("entry-drop"),
    props: {
      handleDOMEvents: {
        dragenter(view, event) {
          if (!hasEntries(event)) return false;
          depth++;
          mark(view, true);
          return false;
        },
        dragleave(view, event) {
          if (!hasEntries(event)) return false;
          depth = Math.max(0, depth - 1);
          if (depth === 0) mark(view, false);
          return false;
        },
        dragover(_view, event) {
          if (!hasEntries(event) && !hasFiles(event)) return false;
          event.preventDefault();
          if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
          return true;
        },
        drop(view, event) {
          const entries = hasEntries(event);
          if (!entries && !(hasFiles(event) && event.dataTransfer!.files.length > 0)) return false;
          event.preventDefault();
          depth = 0;
          mark(view, false);
          if (entries) dropEntries(view, event);
          else dropFiles(view, event);
          return true;
        },
      },
    },
  });
}
