// Small helpers shared by the tab strip and the documents panel.
import { useMemo, useRef } from "react";
import { workspacePort } from "../ports/workspace";
import { fileNameOf } from "../ui/paths";

/** The path relative to the workspace root that holds it, else the file name. */
export function defaultRelativePath(path: string): string {
  const root = workspacePort().findWorkspaceRoot(path);
  const norm = (p: string) => p.replace(/\\/g, "/").replace(/\/+$/, "");
  if (root) {
    const r = norm(root);
    const p = norm(path);
    if (p.toLowerCase().startsWith(r.toLowerCase() + "/")) return p.slice(r.length + 1);
  }
  return fileNameOf(path);
}

/** Puts the text on the clipboard; false when the page may not. */
export async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

/**
 * `items` with the object shown before in place of each item whose fields
 * did not change (`same`), so that a memoised row or tab given it does not
 * render again: the session hands over new objects for unchanged items.
 * `keyOf` and `same` are fixed functions.
 */
export function useKeptItems<T>(items: readonly T[], keyOf: (item: T) => string, same: (a: T, b: T) => boolean): T[] {
  const shown = useRef(new Map<string, T>());
  return useMemo(() => {
    const previous = shown.current;
    const kept = items.map((item) => {
      const before = previous.get(keyOf(item));
      return before !== undefined && same(before, item) ? before : item;
    });
    shown.current = new Map(kept.map((item) => [keyOf(item), item]));
    return kept;
    // eslint-disable-next-line react-hooks/exhaustive-deps -- keyOf and same are fixed
  }, [items]);
}
