// Editing sides of manifest entries that features above the editor supply:
// the page's composition installs them before the first editor starts, and
// every session built after that takes them in the manifest's order.
import type { EditorPlugin } from "../markdown";

const sides = new Map<string, () => EditorPlugin>();

/** Supplies the editor plugin of a manifest id; the answer takes it back. */
export function registerEditorSide(id: string, create: () => EditorPlugin): () => void {
  sides.set(id, create);
  return () => {
    if (sides.get(id) === create) sides.delete(id);
  };
}

export function registeredEditorSide(id: string): (() => EditorPlugin) | undefined {
  return sides.get(id);
}
