// Link and image targets of a Markdown text as local paths: which written
// targets name a file, where that file is, and how a path is written back as
// a target relative to a document's folder.
import { fileKindOf } from "./fileKinds";
import { isWindowsForm } from "./paths";

export type LocalTargetKind = "document" | "image" | "file";

export interface LocalTarget {
  kind: LocalTargetKind;
  absPath: string;
}

/** Percent-encodes the characters a Markdown link target cannot hold as they are. */
export function encodeTargetSegment(segment: string): string {
  return segment.replace(/[% #?()]/g, (c) => "%" + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, "0"));
}

function decode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

const withoutFragment = (reference: string) => {
  const hash = reference.indexOf("#");
  return hash < 0 ? reference : reference.slice(0, hash);
};

/** Segments joined without "." and with ".." removing the one before (never the root). */
function normalise(path: string): string {
  const windows = isWindowsForm(path);
  const sep = windows && !path.includes("/") ? "\\" : "/";
  const parts = path.split(windows ? /[\\/]/ : /\//);
  const head = parts.shift() ?? "";
  const out: string[] = [];
  for (const part of parts) {
    if (part === "" || part === ".") continue;
    if (part === "..") out.pop();
    else out.push(part);
  }
  return head + sep + out.join(sep);
}

function local(path: string): LocalTarget | null {
  const abs = normalise(decode(path));
  const kind = fileKindOf(abs);
  return { kind: kind === "document" ? "document" : kind === "image" ? "image" : "file", absPath: abs };
}

/**
 * The file a written target names, resolved against the document's folder;
 * null for anything that is not a local file (anchors, web addresses,
 * network paths, blocked schemes, or a relative target without a folder).
 * A fragment is ignored.
 */
export function resolveLocalTarget(reference: string, baseDir: string | null): LocalTarget | null {
  const ref = reference.trim();
  if (ref === "" || ref.startsWith("#")) return null;
  if (/^[A-Za-z]:[\\/]/.test(ref)) return local(withoutFragment(ref));
  if (ref.startsWith("\\\\") || /^\/\/[^/\s]/.test(ref)) return null;
  if (ref.startsWith("/")) return local(withoutFragment(ref));
  if (/^file:/i.test(ref)) {
    const rest = withoutFragment(ref.slice(5));
    let path: string;
    if (!rest.startsWith("//")) path = rest;
    else {
      const slash = rest.indexOf("/", 2);
      const host = rest.slice(2, slash < 0 ? rest.length : slash);
      if (host !== "" && host.toLowerCase() !== "localhost") return null;
      path = slash < 0 ? "" : rest.slice(slash);
    }
    const decoded = decode(path).replace(/^\/(?=[A-Za-z]:)/, "");
    return decoded === "" ? null : local(decoded);
  }
  if (/^[A-Za-z][A-Za-z0-9+.-]*:/.test(ref)) return null;
  const relative = withoutFragment(ref);
  if (relative === "" || baseDir === null || baseDir === "") return null;
  const sep = isWindowsForm(baseDir) && baseDir.includes("\\") ? "\\" : "/";
  return local(baseDir.replace(/[\\/]+$/, "") + sep + relative);
}

function segmentsOf(path: string): { root: string; names: string[] } {
  const windows = isWindowsForm(path);
  const unified = windows ? path.replace(/\\/g, "/") : path;
  const drive = /^[A-Za-z]:\//.exec(unified);
  const root = drive ? drive[0].toLowerCase() : unified.startsWith("//") ? "//" : unified.startsWith("/") ? "/" : "";
  const names = unified.slice(drive ? 3 : root.length).split("/").filter((s) => s !== "");
  return { root, names };
}

/**
 * The path as a target written in a document of `baseDir`: relative with
 * "/" separators ("../" per level up), each segment percent-encoded; a path
 * on another root is written whole, encoded the same way.
 */
export function relativeTarget(path: string, baseDir: string | null): string {
  const target = segmentsOf(path);
  const whole = () => {
    const unified = isWindowsForm(path) ? path.replace(/\\/g, "/") : path;
    return unified.split("/").map(encodeTargetSegment).join("/");
  };
  if (baseDir === null || baseDir === "") return whole();
  const base = segmentsOf(baseDir);
  if (target.root !== base.root) return whole();
  const fold = isWindowsForm(path);
  const same = (a: string, b: string) => (fold ? a.toLowerCase() === b.toLowerCase() : a === b);
  let common = 0;
  while (common < base.names.length && common < target.names.length && same(base.names[common]!, target.names[common]!)) common++;
  const up = base.names.slice(common).map(() => "..");
  const down = target.names.slice(common).map(encodeTargetSegment);
  return [...up, ...down].join("/") || ".";
}
