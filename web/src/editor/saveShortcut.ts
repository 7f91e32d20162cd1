// The save shortcut, caught on the window before the web view's own handling.

/** Whether a key press is the save shortcut (Ctrl+S, or Cmd+S, without Shift or Alt). */
export function isSaveShortcut(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">): boolean {
  return (e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === "s";
}
