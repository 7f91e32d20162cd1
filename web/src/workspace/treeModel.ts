// The tree as the sidebar shows it, and the rules of its actions that do not
// need the screen: free names for new and pasted entries, the top-most set of
// a selection, where dragged entries may go, and the expanded folders and
// entry clipboard kept per workspace.
import { createObservable } from "../base/observable";
import { fileKindOf } from "../documents/fileKinds";
import { fileNameOf, folderOf, keyIsInside, pathKey } from "../ui/paths";
import type { RootEntry } from "./store";
import type { TreeNode } from "./types";

export const NO_WORKSPACE_KEY = "__no_workspace__";

export interface TreeRow {
  node: TreeNode;
  depth: number;
  isRoot: boolean;
  label: string;
  expandable: boolean;
  expanded: boolean;
}

/** The visible rows: every root, and below each expanded folder its children. */
export function visibleRows(roots: readonly RootEntry[], expanded: ReadonlySet<string>): TreeRow[] {
  const rows: TreeRow[] = [];
  const visit = (node: TreeNode, depth: number, label: string, isRoot: boolean) => {
    const expandable = node.isDir && node.children.length > 0;
    const open = expandable && expanded.has(node.path);
    rows.push({ node, depth, isRoot, label, expandable, expanded: open });
    if (open) for (const child of node.children) visit(child, depth + 1, child.name, false);
  };
  for (const root of roots) if (root.tree) visit(root.tree, 0, root.name, true);
  return rows;
}

/** Rows drawn beyond the view on each side, so that scrolling shows drawn rows before the next window is drawn. */
export const ROW_OVERSCAN = 40;

/**
 * The rows [from, to) to draw of `count` rows of one height for a view
 * `height` tall scrolled to `top`: those in view and ROW_OVERSCAN more on
 * each side.
 */
export function rowWindow(count: number, top: number, height: number, rowHeight: number): { from: number; to: number } {
  const first = Math.floor(Math.max(0, top) / rowHeight);
  const last = Math.ceil((Math.max(0, top) + Math.max(0, height)) / rowHeight);
  return { from: Math.max(0, Math.min(count, first - ROW_OVERSCAN)), to: Math.min(count, last + ROW_OVERSCAN) };
}

/** Every folder path of the trees. */
export function folderPaths(roots: readonly RootEntry[]): string[] {
  const out: string[] = [];
  const visit = (node: TreeNode) => {
    if (!node.isDir) return;
    out.push(node.path);
    for (const child of node.children) visit(child);
  };
  for (const root of roots) if (root.tree) visit(root.tree);
  return out;
}

export function findNode(roots: readonly RootEntry[], path: string): TreeNode | null {
  const visit = (node: TreeNode): TreeNode | null => {
    if (node.path === path) return node;
    for (const child of node.children) {
      const found = visit(child);
      if (found) return found;
    }
    return null;
  };
  for (const root of roots) {
    const found = root.tree ? visit(root.tree) : null;
    if (found) return found;
  }
  return null;
}

/** The folders above a path, nearest last, as far as the trees hold them. */
export function ancestorFolders(roots: readonly RootEntry[], path: string): string[] {
  const chain: string[] = [];
  const visit = (node: TreeNode): boolean => {
    if (node.path === path) return true;
    for (const child of node.children) {
      if (visit(child)) {
        chain.unshift(node.path);
        return true;
      }
    }
    return false;
  };
  for (const root of roots) if (root.tree && visit(root.tree)) break;
  return chain;
}

function splitName(name: string): { stem: string; suffix: string } {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? { stem: name.slice(0, dot), suffix: name.slice(dot) } : { stem: name, suffix: "" };
}

/** The name, or the first free "stem(n)suffix" among the siblings. */
export function uniqueSiblingName(name: string, siblings: Iterable<string>, foldCase: boolean): string {
  const key = (n: string) => (foldCase ? n.toLowerCase() : n);
  const taken = new Set([...siblings].map(key));
  if (!taken.has(key(name))) return name;
  const { stem, suffix } = splitName(name);
  for (let n = 1; ; n++) {
    const candidate = `${stem}(${n})${suffix}`;
    if (!taken.has(key(candidate))) return candidate;
  }
}

/** A typed file name gets ".md" when it has no extension. */
export function withMarkdownExtension(name: string): string {
  return /\.[^./\\]+$/.test(name) ? name : `${name}.md`;
}

/** The selection without entries that lie inside another selected one, shallowest first. */
export function topMostPaths(paths: readonly string[]): string[] {
  const unique = [...new Set(paths)];
  const kept = unique.filter((p) => !unique.some((other) => other !== p && keyIsInside(pathKey(p), pathKey(other))));
  const depth = (p: string) => pathKey(p).split("/").length;
  return kept.sort((a, b) => depth(a) - depth(b));
}

/** Whether every dragged entry may move into the folder. */
export function canMoveInto(folder: string, dragged: ReadonlyArray<{ path: string }>): boolean {
  const target = pathKey(folder);
  return (
    dragged.length > 0 &&
    dragged.every(({ path }) => {
      const key = pathKey(path);
      return key !== target && pathKey(folderOf(path)) !== target && !keyIsInside(target, key);
    })
  );
}

/** Names for entries arriving in a folder: each made free among the children and the names chosen before it. */
export function namesForArrivals(paths: readonly string[], childNames: readonly string[], foldCase: boolean): string[] {
  const taken = [...childNames];
  return paths.map((p) => {
    const name = uniqueSiblingName(fileNameOf(p), taken, foldCase);
    taken.push(name);
    return name;
  });
}

export function nodeIcon(node: TreeNode): "folder" | "image" | "file" {
  if (node.isDir) return "folder";
  return fileKindOf(node.path) === "image" ? "image" : "file";
}

/** The node's details line: size for files, modification time when known. */
export function nodeDetails(
  node: TreeNode,
  formatSize: (bytes: number) => string,
  formatTime: (seconds: number) => string,
): string {
  const parts: string[] = [];
  if (!node.isDir) parts.push(formatSize(node.size));
  if (node.mtime > 0) parts.push(formatTime(node.mtime));
  return parts.join(" · ");
}

/** A value per workspace id, observable as a whole. */
function perWorkspace<T>() {
  const map = createObservable<ReadonlyMap<string, T>>(new Map());
  return {
    get: (key: string) => map.get().get(key),
    has: (key: string) => map.get().has(key),
    set(key: string, value: T) {
      const next = new Map(map.get());
      next.set(key, value);
      map.set(next);
    },
    subscribe: map.subscribe,
    snapshot: map.get,
  };
}

export const expandedFolders = perWorkspace<readonly string[]>();

export interface TreeClipboard {
  mode: "copy" | "cut";
  paths: string[];
}

export const treeClipboard = perWorkspace<TreeClipboard | null>();

export const workspaceKeyOf = (configId: string | null) => configId ?? NO_WORKSPACE_KEY;
