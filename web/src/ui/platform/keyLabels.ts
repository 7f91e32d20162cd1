// Keyboard-shortcut labels in the platform's own notation.

const userAgent = typeof navigator === "undefined" ? "" : navigator.userAgent;

export const isMac = /Mac|iPhone|iPad|iPod/i.test(userAgent);
export const isWindows = /Windows/i.test(userAgent);

const APPLE: Record<string, string> = { Mod: "⌘", Shift: "⇧", Alt: "⌥", Ctrl: "⌃", Enter: "↵", Tab: "⇥" };
const OTHER: Record<string, string> = {
  Mod: "Ctrl",
  Shift: "Shift",
  Alt: "Alt",
  Ctrl: "Ctrl",
  Enter: "Enter",
  Tab: "Tab",
};

export function keyLabel(key: string, apple = isMac): string {
  return (apple ? APPLE : OTHER)[key] ?? key;
}

export function shortcutLabel(keys: readonly string[], apple = isMac): string {
  return keys.map((k) => keyLabel(k, apple)).join(apple ? "" : "+");
}

export function withShortcut(text: string, keys?: readonly string[] | null, apple = isMac): string {
  return keys && keys.length > 0 ? `${text} (${shortcutLabel(keys, apple)})` : text;
}
