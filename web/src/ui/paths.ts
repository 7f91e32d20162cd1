// Paths and file names as text, compared the way the file system that holds
// them does. Pure functions: they never touch the file system and never
// throw.
//
// A path in Windows form (a drive letter, a "\\" UNC prefix, or a verbatim
// prefix) follows the Windows rules: "\" and "/" both separate, and names
// compare without letter case. Any other path is a POSIX path: only "/"
// separates, "\" is an ordinary character and names compare exactly, as the
// native side compares them on this platform.

const WINDOWS_FORM = /^(?:[A-Za-z]:|\\\\|\/\/\?\/)/;

export function isWindowsForm(path: string): boolean {
  return WINDOWS_FORM.test(path);
}

const isSeparatorIn = (windows: boolean, c: string) => c === "/" || (windows && c === "\\");

function lastSeparator(path: string): number {
  return isWindowsForm(path) ? Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) : path.lastIndexOf("/");
}

/** The separator the path writes last ("/" when it has none); POSIX paths only know "/". */
export function pathSeparatorOf(path: string): "\\" | "/" {
  const cut = lastSeparator(path);
  return cut >= 0 && path.charAt(cut) === "\\" ? "\\" : "/";
}

/** The root the path starts with: a drive, a UNC share, "/", or empty for a relative path. */
export function pathRoot(path: string): string {
  if (/^[A-Za-z]:[\\/]/.test(path)) return path.slice(0, 3);
  const unc = /^\\\\[^\\/]+[\\/][^\\/]*/.exec(path);
  if (unc) {
    const root = unc[0];
    if (/[\\/]$/.test(root)) return root;
    return root + (path.charAt(root.length) === "/" ? "/" : "\\");
  }
  if (path.startsWith("/")) return "/";
  return "";
}

/** The path without trailing separators (a lone root stays). */
export function trimTrailingSeparators(path: string): string {
  const trimmed = path.replace(isWindowsForm(path) ? /[\\/]+$/ : /\/+$/, "");
  return trimmed === "" ? path.slice(0, 1) : trimmed;
}

/**
 * The path with its separators written as single "/" and without trailing
 * ones (a lone root stays); letter case kept. A verbatim prefix is dropped, so
 * "\\\\?\\C:\\x" and "C:\\x" give the same key, and a UNC path keeps its "//".
 */
export function separatorKey(path: string): string {
  let s: string;
  if (isWindowsForm(path)) {
    s = path.replace(/\\/g, "/");
    if (/^\/\/\?\/UNC\//i.test(s)) s = "//" + s.slice("//?/UNC/".length);
    else if (s.startsWith("//?/")) s = s.slice("//?/".length);
    s = (s.startsWith("//") ? "/" : "") + s.replace(/\/+/g, "/");
  } else {
    s = path.replace(/\/+/g, "/");
  }
  const trimmed = s.replace(/\/+$/, "");
  return trimmed === "" ? s.slice(0, 1) : trimmed;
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

/** Whether `path` is `folder` or lies below it, by key. */
export function isSameOrInside(path: string, folder: string): boolean {
  return keyIsInside(pathKey(path), pathKey(folder));
}

/** The first root that holds the path (the root itself included), or null. */
export function findRootOf(path: string, roots: readonly string[]): string | null {
  const key = pathKey(path);
  return roots.find((root) => keyIsInside(key, pathKey(root))) ?? null;
}

/** The path below the root with "/" separators, or null when it is not inside. */
export function relativeToRoot(path: string, root: string): string | null {
  if (!keyIsInside(pathKey(path), pathKey(root))) return null;
  const cut = separatorKey(root).length;
  return separatorKey(path).slice(cut).replace(/^\//, "");
}

/** The last name of a path; trailing separators are not names. */
export function fileNameOf(path: string): string {
  const trimmed = trimTrailingSeparators(path);
  return trimmed.slice(lastSeparator(trimmed) + 1);
}

/** The folder that holds the path; the root for a name directly below it, empty for a bare name. */
export function folderOf(path: string): string {
  const trimmed = trimTrailingSeparators(path);
  const cut = lastSeparator(trimmed);
  if (cut < 0) return "";
  if (cut === 0) return trimmed.charAt(0);
  const head = trimmed.slice(0, cut);
  return /^[A-Za-z]:$/.test(head) ? head + trimmed.charAt(cut) : head;
}

/** A name joined to a folder with the folder's own separator, never doubling one. */
export function joinPath(folder: string, name: string): string {
  if (folder === "") return name;
  const windows = isWindowsForm(folder);
  return isSeparatorIn(windows, folder.charAt(folder.length - 1))
    ? folder + name
    : folder + pathSeparatorOf(folder) + name;
}

/** A relative path written with "/" joined to a base, in the base's separator. */
export function joinRelativePath(base: string, relative: string): string {
  const sep = pathSeparatorOf(base);
  return joinPath(base, relative.replace(/\//g, sep));
}

/** The name's stem and its last extension with the dot ("" when there is none). */
export function splitExtension(name: string): { stem: string; suffix: string } {
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return { stem: name, suffix: "" };
  return { stem: name.slice(0, dot), suffix: name.slice(dot) };
}

/**
 * The lower-cased extension of a path's file name: the text after its last
 * ".", none for a name that starts with its only "." or ends with ".".
 */
export function extensionOf(path: string): string | null {
  const { suffix } = splitExtension(fileNameOf(path));
  return suffix.length > 1 ? suffix.slice(1).toLowerCase() : null;
}

/** The file name without its last extension, trimmed. */
export function baseNameWithoutExtension(path: string): string {
  return splitExtension(fileNameOf(path)).stem.trim();
}

/**
 * The new file name for a rename where the user typed `typed`: the old
 * extension is kept (a typed copy of it is not doubled). Null when nothing is
 * left of the name, or when the result is not a valid file name, so a rename
 * never joins a name with a separator or another forbidden character onto a
 * folder path.
 */
export function renameKeepingExtension(path: string, typed: string): string | null {
  const { suffix } = splitExtension(fileNameOf(path));
  let text = typed.trim();
  if (text === "") return null;
  if (suffix !== "") {
    const lower = suffix.toLowerCase();
    while (text.toLowerCase().endsWith(lower)) text = text.slice(0, text.length - suffix.length);
  }
  if (text === "") return null;
  const name = text + suffix;
  return isValidFileName(name) ? name : null;
}

// Backslash, slash, colon, asterisk, question mark, double quote, angle
// brackets, vertical bar, and every control character (category Cc).
const INVALID_NAME_CHAR = /[\\/:*?"<>|\p{Cc}]/u;
const INVALID_NAME_CHARS = /[\\/:*?"<>|\p{Cc}]/gu;

export function hasInvalidNameChar(name: string): boolean {
  return INVALID_NAME_CHAR.test(name);
}

export function isValidFileName(name: string): boolean {
  if (name === "" || name.startsWith(".") || name.endsWith(".") || name.endsWith(" ")) return false;
  return !hasInvalidNameChar(name);
}

/**
 * A file name made safe from arbitrary text. The answer always passes
 * `isValidFileName`: besides replacing forbidden characters it drops what a
 * file name may not start or end with (leading dots, trailing dots and
 * spaces), and answers the fall-back when nothing usable is left.
 */
export function sanitizeFileName(name: string, fallback: string): string {
  const safe = name
    .replace(INVALID_NAME_CHARS, "_")
    .trim()
    .replace(/^\.+/, "")
    .replace(/[. ]+$/, "")
    .trim();
  return safe === "" ? fallback : safe;
}

/**
 * A name not yet in `taken`, which is then added. With `foldCase` (targets on
 * a case-insensitive file system) "README.md" and "readme.md" count as the
 * same name; `taken` then holds lower-cased keys.
 */
export function uniqueFileName(name: string, taken: Set<string>, foldCase = false): string {
  const key = (n: string) => (foldCase ? n.toLowerCase() : n);
  if (!taken.has(key(name))) {
    taken.add(key(name));
    return name;
  }
  const { stem, suffix } = splitExtension(name);
  for (let n = 2; ; n++) {
    const candidate = `${stem} (${n})${suffix}`;
    if (!taken.has(key(candidate))) {
      taken.add(key(candidate));
      return candidate;
    }
  }
}
