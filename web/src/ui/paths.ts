// Windows paths and file names as text. Pure functions: they never touch the
// file system and never throw; both separators are accepted in any mixture.

const SEPARATORS = /[\\/]/;

export function pathSeparatorOf(path: string): "\\" | "/" {
  const back = path.lastIndexOf("\\");
  const slash = path.lastIndexOf("/");
  if (back >= 0 && slash < 0) return "\\";
  if (back >= 0 && slash >= 0) return back > slash ? "\\" : "/";
  return "/";
}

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

export function parentPath(path: string): string {
  const cut = Math.max(path.lastIndexOf("\\"), path.lastIndexOf("/"));
  if (cut < 0) return ".";
  const sep = path.charAt(cut);
  const head = path.slice(0, cut);
  if (/^[A-Za-z]:$/.test(head)) return head + sep;
  if (head === "") return sep;
  return head;
}

export function baseName(path: string): string {
  const segments = path.split(SEPARATORS);
  while (segments.length > 1 && segments[segments.length - 1] === "") segments.pop();
  return segments[segments.length - 1] ?? "";
}

export function splitExtension(name: string): { stem: string; suffix: string } {
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return { stem: name, suffix: "" };
  return { stem: name.slice(0, dot), suffix: name.slice(dot) };
}

/**
 * The new file name for a rename where the user typed `typed`: the old
 * extension is kept (a typed copy of it is not doubled). Null when nothing is
 * left of the name, or when the result is not a valid file name, so a rename
 * never joins a name with a separator or another forbidden character onto a
 * folder path.
 */
export function renameKeepingExtension(path: string, typed: string): string | null {
  const { suffix } = splitExtension(baseName(path));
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

export function joinRelativePath(base: string, relative: string): string {
  const sep = pathSeparatorOf(base);
  const rel = relative.replace(/\//g, sep);
  return base.endsWith(sep) ? base + rel : base + sep + rel;
}

export function normalizePathKey(path: string, foldCase = false): string {
  let key = path.replace(/[\\/]+/g, "/");
  if (key.endsWith("/")) key = key.slice(0, -1);
  return foldCase ? key.toLowerCase() : key;
}

export function isInsidePath(path: string, parent: string, foldCase = false): boolean {
  return normalizePathKey(path, foldCase).startsWith(normalizePathKey(parent, foldCase) + "/");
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
