// The images a Markdown text refers to, as a save to another folder must take
// them along: where each reference's destination stands in the text, which
// local file or kept image it names, the name it gets under the target's
// "assets" folder, and the text with the gathered references rewritten.
// Pure: reading and writing the files is the file pickers' part.
import { fileNameOf, folderOf, joinPath } from "../ui/paths";

export const IMAGE_EXTENSIONS = ["png", "jpg", "jpeg", "gif", "webp", "svg", "avif", "bmp", "ico"] as const;
export const ASSETS_FOLDER = "assets";
const FOSTERED_SCHEME = "idb://";

export interface ImageReference {
  /** Offsets of the destination inside the text (without angle brackets). */
  start: number;
  end: number;
  destination: string;
}

const FENCE = /^ {0,3}(`{3,}|~{3,})/;
const MATH_FENCE = /^ {0,3}\$\$/;

/** The lines of the text that are not inside a fenced code or math block, with their offsets. */
function proseLines(text: string): Array<{ line: string; at: number }> {
  const out: Array<{ line: string; at: number }> = [];
  let fence: { char: string; length: number } | null = null;
  let math = false;
  let at = 0;
  for (const line of text.split("\n")) {
    const start = at;
    at += line.length + 1;
    if (fence) {
      const m = FENCE.exec(line);
      if (m && m[1]![0] === fence.char && m[1]!.length >= fence.length && line.slice(m[0].length).trim() === "")
        fence = null;
      continue;
    }
    if (math) {
      if (MATH_FENCE.test(line)) math = false;
      continue;
    }
    const open = FENCE.exec(line);
    if (open) {
      fence = { char: open[1]![0]!, length: open[1]!.length };
      continue;
    }
    if (MATH_FENCE.test(line)) {
      // "$$ x $$" on one line opens and closes at once.
      if (!line.trim().slice(2).includes("$$")) math = true;
      continue;
    }
    out.push({ line, at: start });
  }
  return out;
}

/** The destination of the image link whose "](" is at `open`, or null when the link does not close. */
function destinationAt(line: string, open: number): { start: number; end: number } | null {
  let i = open + 2;
  while (line[i] === " " || line[i] === "\t") i++;
  if (line[i] === "<") {
    const close = line.indexOf(">", i + 1);
    if (close < 0 || line.indexOf(")", close) < 0) return null;
    return { start: i + 1, end: close };
  }
  const start = i;
  let depth = 0;
  for (; i < line.length; i++) {
    const c = line[i];
    if (c === "\\") {
      i++;
      continue;
    }
    if (c === "(") depth++;
    else if (c === ")") {
      if (depth === 0) break;
      depth--;
    }
  }
  if (i >= line.length) return null;
  let inner = line.slice(start, i);
  const title = /[ \t]+"/.exec(inner);
  if (title) inner = inner.slice(0, title.index);
  inner = inner.replace(/[ \t]+$/, "");
  return { start, end: start + inner.length };
}

/** Every image reference outside fenced blocks, in text order. */
export function findImageReferences(text: string): ImageReference[] {
  const refs: ImageReference[] = [];
  for (const { line, at } of proseLines(text)) {
    let from = 0;
    for (;;) {
      const bang = line.indexOf("![", from);
      if (bang < 0) break;
      const open = line.indexOf("](", bang + 2);
      if (open < 0) break;
      const dest = destinationAt(line, open);
      from = open + 2;
      if (!dest || dest.end <= dest.start) continue;
      refs.push({ start: at + dest.start, end: at + dest.end, destination: line.slice(dest.start, dest.end) });
      from = dest.end;
    }
  }
  return refs;
}

const isPosixRooted = (path: string) => path.startsWith("/");
const isDrivePath = (path: string) => /^[A-Za-z]:[\\/]/.test(path);
const isAbsolute = (path: string) => isPosixRooted(path) || isDrivePath(path) || path.startsWith("\\\\");

function decodeSafely(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** A path with "." and ".." segments resolved, in the separator of its folder. */
function normalizePath(path: string): string {
  const sep = path.lastIndexOf("\\") > path.lastIndexOf("/") && !isPosixRooted(path) ? "\\" : "/";
  const unc = /^[\\/]{2}(?=[^\\/])/.test(path);
  const parts = (unc ? path.slice(2) : path).split(/[\\/]/);
  const head = (unc ? sep + sep : "") + (parts.shift() ?? "");
  const out: string[] = [];
  for (const p of parts) {
    if (p === "" || p === ".") continue;
    if (p === "..") out.pop();
    else out.push(p);
  }
  return [head, ...out].join(sep);
}

export type ResolvedReference =
  | { kind: "local"; path: string; fragment: string }
  | { kind: "fostered"; id: string; fragment: string }
  | { kind: "other" };

export function isImagePath(path: string): boolean {
  const name = fileNameOf(path);
  const dot = name.lastIndexOf(".");
  return dot > 0 && (IMAGE_EXTENSIONS as readonly string[]).includes(name.slice(dot + 1).toLowerCase());
}

/** What a destination names, read against `baseDir` (empty: relative references name nothing). */
export function resolveImageReference(destination: string, baseDir: string): ResolvedReference {
  const hash = destination.indexOf("#");
  const target = hash < 0 ? destination : destination.slice(0, hash);
  const fragment = hash < 0 ? "" : destination.slice(hash);
  if (target.startsWith(FOSTERED_SCHEME)) {
    const id = target.slice(FOSTERED_SCHEME.length);
    return id ? { kind: "fostered", id, fragment } : { kind: "other" };
  }
  let path: string;
  if (/^file:\/\//i.test(target)) {
    path = decodeSafely(target.replace(/^file:\/\/(localhost)?/i, ""));
    // file:///C:/x names a drive path.
    if (/^\/[A-Za-z]:\//.test(path)) path = path.slice(1);
  } else if (/^[A-Za-z][A-Za-z0-9+.-]*:/.test(target) && !isDrivePath(target)) {
    return { kind: "other" };
  } else {
    const decoded = decodeSafely(target);
    if (isAbsolute(decoded)) path = decoded;
    else if (baseDir) path = joinPath(baseDir, decoded);
    else return { kind: "other" };
  }
  path = normalizePath(path);
  return isImagePath(path) ? { kind: "local", path, fragment } : { kind: "other" };
}

/** A name made safe as one path segment; "image" when nothing usable is left. */
export function safeSegment(name: string): string {
  const last = name.split(/[\\/]/).pop() ?? "";
  const cleaned = last.replace(/[\u0000-\u001f\u007f<>:"|?*]/g, "_").replace(/^[\s.]+|[\s.]+$/g, "");
  return cleaned === "" ? "image" : cleaned;
}

/** The destination text of an asset name: each segment with its special characters escaped. */
export function encodeAssetPath(name: string): string {
  const escape = (segment: string) =>
    segment.replace(
      /[% #?()]/g,
      (c) => ({ "%": "%25", " ": "%20", "#": "%23", "?": "%3F", "(": "%28", ")": "%29" })[c]!,
    );
  return `${ASSETS_FOLDER}/${name.split("/").map(escape).join("/")}`;
}

/** The name with "-n" before its extension. */
export function numberedName(name: string, n: number): string {
  const slash = name.lastIndexOf("/");
  const dir = name.slice(0, slash + 1);
  const file = name.slice(slash + 1);
  const dot = file.lastIndexOf(".");
  return dot > 0 ? `${dir}${file.slice(0, dot)}-${n}${file.slice(dot)}` : `${dir}${file}-${n}`;
}

export type AssetSource = { kind: "path"; path: string } | { kind: "fostered"; id: string };

export interface GatheredAsset {
  key: string;
  source: AssetSource;
  /** The name wanted under the target's "assets" folder ("/"-separated; one segment unless the source already lies in a subfolder of the document's assets). */
  name: string;
  /** The references lie in the document's own "assets" folder: their text stays unless the name has to change. */
  ownAsset: boolean;
  references: Array<{ ref: ImageReference; fragment: string }>;
}

/** The assets a save of `text` from `baseDir` must carry, in order of first reference. */
export function gatherAssets(text: string, baseDir: string): GatheredAsset[] {
  const byKey = new Map<string, GatheredAsset>();
  const foldCase = !isPosixRooted(baseDir);
  const assetsDir = baseDir ? joinPath(baseDir, ASSETS_FOLDER) : "";
  const keyOf = (p: string) => (foldCase ? p.toLowerCase() : p).replace(/\\/g, "/");
  const assetsKey = assetsDir ? keyOf(normalizePath(assetsDir)) + "/" : null;
  for (const ref of findImageReferences(text)) {
    const resolved = resolveImageReference(ref.destination, baseDir);
    if (resolved.kind === "other") continue;
    let asset: Omit<GatheredAsset, "references">;
    if (resolved.kind === "fostered") {
      asset = {
        key: `i:${resolved.id}`,
        source: { kind: "fostered", id: resolved.id },
        name: "image",
        ownAsset: false,
      };
    } else {
      const pathKey = keyOf(resolved.path);
      const inOwn = assetsKey !== null && pathKey.startsWith(assetsKey);
      const name = inOwn
        ? resolved.path.slice(assetsKey.length).split(/[\\/]/).map(safeSegment).join("/")
        : safeSegment(fileNameOf(resolved.path));
      asset = { key: `p:${pathKey}`, source: { kind: "path", path: resolved.path }, name, ownAsset: inOwn };
    }
    const known = byKey.get(asset.key);
    if (known) known.references.push({ ref, fragment: resolved.fragment });
    else byKey.set(asset.key, { ...asset, references: [{ ref, fragment: resolved.fragment }] });
  }
  return [...byKey.values()];
}

/** Replaces the destinations of the given references; the text around them stays as it was. */
export function rewriteDestinations(
  text: string,
  replacements: ReadonlyArray<{ ref: ImageReference; destination: string }>,
): string {
  const sorted = [...replacements].sort((a, b) => a.ref.start - b.ref.start);
  let out = "";
  let at = 0;
  for (const { ref, destination } of sorted) {
    out += text.slice(at, ref.start) + destination;
    at = ref.end;
  }
  return out + text.slice(at);
}

/** Whether two folder paths name the same folder (case-insensitively for drive and UNC paths). */
export function sameFolder(a: string, b: string): boolean {
  const norm = (p: string) => {
    const n = normalizePath(p).replace(/\\/g, "/").replace(/\/+$/, "");
    return isPosixRooted(p) ? n : n.toLowerCase();
  };
  return a !== "" && b !== "" && norm(a) === norm(b);
}

export { folderOf, joinPath };
