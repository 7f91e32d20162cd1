// Workspace paths as text, compared the way the file system that holds them
// does. A path in Windows form (a drive letter, or a UNC or extended-length
// prefix) follows the Windows rules: "\" and "/" both separate, and names
// compare without letter case. Any other path is a POSIX path: only "/"
// separates, "\" is an ordinary character and names compare byte for byte,
// as the native side compares them on this platform.

const WINDOWS_FORM = /^(?:[A-Za-z]:(?:[\\/]|$)|\\\\|\/\/\?\/)/;

export function isWindowsForm(path: string): boolean {
  return WINDOWS_FORM.test(path);
}

const separatorsOf = (path: string) => (isWindowsForm(path) ? /[\\/]+/g : /\/+/g);

/**
 * The path with its separators written as single "/" and without trailing
 * ones (a lone root stays); letter case kept.
 */
export function separatorKey(path: string): string {
  const unified = path.replace(separatorsOf(path), "/");
  return unified.length > 1 ? unified.replace(/\/+$/, "") || "/" : unified;
}

/** The comparison key: `separatorKey`, in lower case where the file system ignores it. */
export function pathKey(path: string): string {
  const key = separatorKey(path);
  return isWindowsForm(path) ? key.toLowerCase() : key;
}

/** Whether a name comparison in this folder ignores letter case. */
export function foldsCase(folder: string): boolean {
  return isWindowsForm(folder);
}

/** Whether the key equals the folder key or lies below it. */
export function keyIsInside(key: string, folderKey: string): boolean {
  if (key === folderKey) return true;
  const prefix = folderKey.endsWith("/") ? folderKey : folderKey + "/";
  return key.startsWith(prefix);
}

export function isSameOrInside(path: string, folder: string): boolean {
  return keyIsInside(pathKey(path), pathKey(folder));
}

/** The first root that holds the path (the root itself included), or null. */
export function findWorkspaceRoot(path: string, roots: readonly string[]): string | null {
  const key = pathKey(path);
  return roots.find((root) => keyIsInside(key, pathKey(root))) ?? null;
}

/** The last name of a path; trailing separators are not names. */
export function lastSegment(path: string): string {
  const parts = path.split(isWindowsForm(path) ? /[\\/]/ : /\//);
  while (parts.length > 1 && parts[parts.length - 1] === "") parts.pop();
  return parts[parts.length - 1] ?? "";
}

function lastSeparator(path: string): number {
  return isWindowsForm(path) ? Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) : path.lastIndexOf("/");
}

/** The folder that holds the path; the root for a name directly below it. */
export function parentOf(path: string): string {
  const trimmed = path.length > 1 ? path.replace(isWindowsForm(path) ? /[\\/]+$/ : /\/+$/, "") : path;
  const cut = lastSeparator(trimmed);
  if (cut < 0) return "";
  if (cut === 0) return trimmed.charAt(0);
  const head = trimmed.slice(0, cut);
  return /^[A-Za-z]:$/.test(head) ? head + trimmed.charAt(cut) : head;
}

/** A name joined to a folder with the folder's own separator. */
export function joinChild(folder: string, name: string): string {
  if (folder === "") return name;
  const sep = isWindowsForm(folder) && folder.lastIndexOf("\\") > folder.lastIndexOf("/") ? "\\" : "/";
  return folder.endsWith("/") || folder.endsWith(sep) ? folder + name : folder + sep + name;
}

/** The path below the root with "/" separators, or null when it is not inside. */
export function relativeToRoot(path: string, root: string): string | null {
  const key = pathKey(path);
  const rootKey = pathKey(root);
  if (!keyIsInside(key, rootKey)) return null;
  const cut = separatorKey(root).length;
  return separatorKey(path).slice(cut).replace(/^\//, "");
}
