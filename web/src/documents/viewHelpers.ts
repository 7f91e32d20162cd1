// Small helpers shared by the tab strip and the documents panel.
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
