// Path text helpers of the document library. Paths are compared by key:
// Windows drive and UNC forms case-insensitively, everything else (POSIX
// paths included) exactly.

/** The comparison key of a document path. */
export function pathKey(path: string): string {
  let s = path.replace(/\\/g, "/");
  if (s.startsWith("//?/UNC/")) s = "//" + s.slice("//?/UNC/".length);
  else if (/^\/\/\?\/[A-Za-z]:/.test(s)) s = s.slice("//?/".length);
  if (s.startsWith("//")) s = "//" + s.replace(/^\/+/, "");
  const driveOrUnc = /^[A-Za-z]:/.test(s) || s.startsWith("//");
  return driveOrUnc ? s.toLowerCase() : s;
}

/** The path without trailing separators (a lone root stays). */
export function trimTrailingSeparators(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, "");
  return trimmed === "" ? path.slice(0, 1) : trimmed;
}

/** Whether `path` is `dir` or lies below it, by key. */
export function isSameOrInside(path: string, dir: string): boolean {
  const p = pathKey(path);
  const d = pathKey(trimTrailingSeparators(dir));
  return p === d || p.startsWith(d.endsWith("/") ? d : d + "/");
}

/** Everything before the last separator; empty when there is none. */
export function folderOf(path: string): string {
  const i = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return i < 0 ? "" : path.slice(0, i);
}

/** The last component of a path. */
export function fileNameOf(path: string): string {
  const i = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return path.slice(i + 1);
}

/** Joins a name to a folder with the folder's own separator, never doubling one. */
export function joinPath(folder: string, name: string): string {
  if (folder === "") return name;
  const sep = folder.lastIndexOf("\\") > folder.lastIndexOf("/") ? "\\" : "/";
  return /[\\/]$/.test(folder) ? folder + name : folder + sep + name;
}

/** The file name without its last extension, trimmed. */
export function baseNameWithoutExtension(path: string): string {
  const name = fileNameOf(path);
  const dot = name.lastIndexOf(".");
  return (dot > 0 ? name.slice(0, dot) : name).trim();
}
