// The window-wide key and pointer rules of the frame: F11 for fullscreen,
// the reload keys routed to the page's own refresh, the browser's context
// menu kept away, stray file drops refused, and the test for a visible
// modal dialog or menu that the media windows' Escape rule needs.

type KeyLike = Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">;

export function isFullscreenKey(e: KeyLike): boolean {
  return e.key === "F11" || e.code === "F11";
}

/** F5 in any form, Ctrl+R and Ctrl+Shift+R: the keys with which a browser reloads the page. */
export function isReloadKey(e: KeyLike): boolean {
  if (e.key === "F5" || e.code === "F5") return true;
  return (e.ctrlKey || e.metaKey) && !e.altKey && (e.key === "r" || e.key === "R" || e.code === "KeyR");
}

/**
 * Takes the fullscreen and reload keys before anything else sees them, in
 * the capture phase of the window, so that no reload ever bypasses the
 * page's own refresh and its guards.
 */
export function installWindowKeys(target: Window, actions: { toggleFullscreen(): void; refresh(): void }): () => void {
  const onKey = (e: KeyboardEvent) => {
    if (isFullscreenKey(e)) {
      e.preventDefault();
      e.stopPropagation();
      actions.toggleFullscreen();
    } else if (isReloadKey(e)) {
      e.preventDefault();
      e.stopPropagation();
      if (!e.repeat) actions.refresh();
    }
  };
  target.addEventListener("keydown", onKey, true);
  return () => target.removeEventListener("keydown", onKey, true);
}

/**
 * The browser's own context menu never shows in the page, whatever was
 * clicked. The editor opens its own menu only for an event nothing has
 * prevented yet, so inside it the browser's menu is turned off on the
 * editor's element, after the editor's own handler.
 */
export function installContextMenuGuard(doc: Document): () => void {
  const onContextMenu = (e: Event) => {
    const editor = e.target instanceof Element ? e.target.closest(".ProseMirror") : null;
    if (editor) editor.addEventListener("contextmenu", (late) => late.preventDefault(), { once: true });
    else e.preventDefault();
  };
  doc.addEventListener("contextmenu", onContextMenu, true);
  return () => doc.removeEventListener("contextmenu", onContextMenu, true);
}

function carriesFiles(e: DragEvent): boolean {
  const types = e.dataTransfer?.types;
  return types !== undefined && Array.from(types).includes("Files");
}

/**
 * Files dragged over a place that does not take them (no handler claimed the
 * event) get the refused-drop cursor, and their drop is cancelled, so the web
 * view never navigates to a dropped file. Listens in the bubble phase of the
 * document, after every handler of the page.
 */
export function installFileDropGuard(doc: Document): () => void {
  const onDragOver = (e: DragEvent) => {
    if (!carriesFiles(e) || e.defaultPrevented) return;
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = "none";
  };
  const onDrop = (e: DragEvent) => {
    if (!carriesFiles(e) || e.defaultPrevented) return;
    e.preventDefault();
  };
  doc.addEventListener("dragover", onDragOver);
  doc.addEventListener("drop", onDrop);
  return () => {
    doc.removeEventListener("dragover", onDragOver);
    doc.removeEventListener("drop", onDrop);
  };
}

const MODAL_OR_MENU_SELECTORS = [
  ".ant-modal-wrap",
  ".ant-drawer-open",
  ".ant-dropdown:not(.ant-dropdown-hidden)",
  ".ant-select-dropdown:not(.ant-select-dropdown-hidden)",
  ".ant-popover:not(.ant-popover-hidden)",
  ".ant-picker-dropdown:not(.ant-picker-dropdown-hidden)",
  ".context-menu-popup",
  '[role="dialog"][aria-modal="true"]',
].join(", ");

function isShown(el: Element): boolean {
  for (let node: Element | null = el; node; node = node.parentElement) {
    if ((node as HTMLElement).hidden) return false;
    const style = node.ownerDocument.defaultView?.getComputedStyle(node);
    if (style && (style.display === "none" || style.visibility === "hidden")) return false;
  }
  return true;
}

/** Whether a modal dialog, a drawer, a drop-down or popover, or a context menu is visible in the page. */
export function isModalOpen(doc: Document = document): boolean {
  return Array.from(doc.querySelectorAll(MODAL_OR_MENU_SELECTORS)).some(isShown);
}

export function isEditableFocus(doc: Document = document): boolean {
  const el = doc.activeElement;
  if (!el || el === doc.body) return false;
  return el.closest('input, textarea, select, [contenteditable]:not([contenteditable="false"])') !== null;
}

export interface MediaEscapeContext {
  defaultPrevented: boolean;
  overlayOpen: boolean;
  focusInEditable: boolean;
  modalOpen: boolean;
  anyModalMedia: boolean;
  anyDockedMedia: boolean;
}

/** Escape brings the last docked media window back only when nothing else could want the key. */
export function escapeRestoresDockedMedia(key: string, c: MediaEscapeContext): boolean {
  return (
    key === "Escape" &&
    !c.defaultPrevented &&
    !c.overlayOpen &&
    !c.focusInEditable &&
    !c.modalOpen &&
    !c.anyModalMedia &&
    c.anyDockedMedia
  );
}
