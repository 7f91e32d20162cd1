// The tab strip's keys, as a pure mapping from a key press to a command, and
// the checks that keep them away from text being typed and from open dialogs.

export type TabKeyCommand =
  | { kind: "move"; step: -1 | 1 }
  | { kind: "activate-index"; index: number }
  | { kind: "cycle"; step: -1 | 1 }
  | { kind: "close-active" }
  | { kind: "reopen-closed" };

type KeyFields = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">;

export function tabKeyCommand(e: KeyFields): TabKeyCommand | null {
  const ctrl = e.ctrlKey || e.metaKey;
  if (e.altKey && !ctrl && !e.shiftKey) {
    if (e.key === "ArrowLeft") return { kind: "move", step: -1 };
    if (e.key === "ArrowRight") return { kind: "move", step: 1 };
    return null;
  }
  if (!ctrl || e.altKey) return null;
  if (e.shiftKey) return e.key.toLowerCase() === "t" ? { kind: "reopen-closed" } : null;
  if (/^[1-9]$/.test(e.key)) return { kind: "activate-index", index: Number(e.key) - 1 };
  if (e.key === "PageDown") return { kind: "cycle", step: 1 };
  if (e.key === "PageUp") return { kind: "cycle", step: -1 };
  if (e.key.toLowerCase() === "w") return { kind: "close-active" };
  return null;
}

/** Whether the key goes to something the user types in: a field, a list box or editable content (the editor included). */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).closest !== "function") return false;
  const el = target as HTMLElement;
  if (el.isContentEditable) return true;
  return el.closest('input, textarea, select, [contenteditable=""], [contenteditable="true"]') !== null;
}

/** Whether a modal dialog or a menu of the page is showing. */
export function isModalOpen(root: ParentNode | null = typeof document === "undefined" ? null : document): boolean {
  if (!root) return false;
  for (const el of root.querySelectorAll<HTMLElement>(".ant-modal-wrap, .ant-dropdown, .ant-popover")) {
    if (el.classList.contains("ant-dropdown-hidden") || el.classList.contains("ant-popover-hidden")) continue;
    if (el.style.display === "none") continue;
    return true;
  }
  return false;
}
