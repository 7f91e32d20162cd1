// The facts the resource information panel shows and the name a rename
// builds.
import { workspacePort } from "../ports/workspace";
import { formatBytes, formatRelativeTime } from "../ui/chrome/format";
import { fileNameOf, folderOf, hasInvalidNameChar, renameKeepingExtension, splitExtension } from "../ui/paths";
import { fileKindOf, imageMimeOf } from "../documents/fileKinds";

export type RenameTarget = { kind: "empty" } | { kind: "name"; name: string };

/** The new name: the typed text without trailing copies of the old extension, plus the old extension (its case kept). */
export function resourceRenameTarget(path: string, typed: string): RenameTarget {
  const name = renameKeepingExtension(path, typed);
  if (name) return { kind: "name", name };
  // Not a valid name, but not empty: the rename itself says why it cannot be done.
  if (typed.trim() && hasInvalidNameChar(typed))
    return { kind: "name", name: typed.trim() + splitExtension(fileNameOf(path)).suffix };
  return { kind: "empty" };
}

/** The name the rename field starts with: the file name without its extension. */
export function renameFieldText(path: string): string {
  return splitExtension(fileNameOf(path)).stem;
}

export interface ResourceFactsView {
  name: string;
  location: string;
  size: string | null;
  type: string | null;
  modified: string | null;
  relativePath: string | null;
  root: string | null;
}

export function resourceFactsView(
  path: string,
  facts: { size: number; modifiedSeconds: number } | null,
  root: string | null,
  now = Date.now(),
): ResourceFactsView {
  const kind = fileKindOf(path);
  const trimmedRoot = root?.replace(/[\\/]+$/, "") ?? null;
  const inside = trimmedRoot !== null && (path.startsWith(trimmedRoot + "/") || path.startsWith(trimmedRoot + "\\"));
  const relative = inside ? path.slice(trimmedRoot!.length + 1) : null;
  return {
    name: fileNameOf(path),
    location: folderOf(path),
    size: facts ? formatBytes(facts.size) : null,
    type: imageMimeOf(path) ?? kind,
    modified: facts && facts.modifiedSeconds > 0 ? formatRelativeTime(facts.modifiedSeconds * 1000, now) : null,
    relativePath: relative,
    root,
  };
}

/** What the open workspace's tree holds of a file: its size and modification time, or null. */
export function workspaceResourceFacts(path: string): { size: number; modifiedSeconds: number } | null {
  type Node = { path: string; isDir: boolean; children?: Node[]; size?: unknown; mtime?: unknown };
  const stack: Node[] = workspacePort()
    .WorkspaceStore.get()
    .roots.flatMap((root) => (root.tree ? [root.tree as Node] : []));
  while (stack.length) {
    const node = stack.pop()!;
    if (!node.isDir && node.path === path) {
      return typeof node.size === "number"
        ? { size: node.size, modifiedSeconds: typeof node.mtime === "number" ? node.mtime : 0 }
        : null;
    }
    if (node.children) stack.push(...node.children);
  }
  return null;
}
