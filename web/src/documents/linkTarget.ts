// The one resolver of link and image references: what a reference written in
// a document points to (a web page, a heading, a file beside the document, a
// place that must not be followed), the Markdown reference to a file, the
// normalisation of a typed address and the values a rendered document may
// carry. Pure functions: nothing here touches the file system or throws.
import { fileKindOf } from "./fileKinds";

export type LinkTarget =
  | { kind: "empty"; reference: string }
  | { kind: "anchor"; reference: string; anchor: string }
  | { kind: "network"; reference: string }
  | { kind: "remote"; reference: string; url: string }
  | { kind: "internal"; reference: string }
  | { kind: "blocked"; reference: string }
  | { kind: "unresolvable"; reference: string }
  | { kind: "document" | "image" | "file"; reference: string; absPath: string };

export type LocalLinkTarget = Extract<LinkTarget, { absPath: string }>;

export function isLocalTarget(target: LinkTarget): target is LocalLinkTarget {
  return target.kind === "document" || target.kind === "image" || target.kind === "file";
}

// ---------------------------------------------------------------- decoding

/**
 * Percent-decoding that never throws: runs of escapes that form UTF-8 are
 * decoded, anything else (a lone "%", "%zz", a broken sequence) stays as written.
 */
export function decodeLenient(text: string): string {
  return text.replace(/(?:%[0-9A-Fa-f]{2})+/g, (run) => {
    try {
      return decodeURIComponent(run);
    } catch {
      // Decode what decodes, escape by escape, from the left.
      let out = "";
      let rest = run;
      while (rest) {
        let taken = false;
        for (let n = Math.min(rest.length, 12); n >= 3; n -= 3) {
          try {
            out += decodeURIComponent(rest.slice(0, n));
            rest = rest.slice(n);
            taken = true;
            break;
          } catch {
            /* shorter */
          }
        }
        if (!taken) {
          out += rest.slice(0, 3);
          rest = rest.slice(3);
        }
      }
      return out;
    }
  });
}

/**
 * The reference as a browser reads an address: ASCII tab, LF and CR removed
 * everywhere, C0 controls and blanks removed at both ends. "java\nscript:x"
 * is a script address, not a relative path.
 */
export function cleanReference(reference: string): string {
  return reference.replace(/[\t\n\r]/g, "").replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, "");
}

// ---------------------------------------------------------------- paths

const DRIVE = /^[A-Za-z]:[\\/]/;
const SCHEME = /^([A-Za-z][A-Za-z0-9+.-]*):/;
const REMOTE_SCHEMES = new Set(["http", "https", "mailto", "tel", "ftp"]);
const INTERNAL_SCHEMES = new Set(["idb", "data", "blob"]);

interface SplitPath {
  root: string;
  segments: string[];
  separator: "/" | "\\";
}

/** Root and segments of an absolute path, "." dropped and ".." popping one. */
function splitPath(path: string): SplitPath {
  let root = "";
  let rest = path;
  if (DRIVE.test(path)) {
    root = path.slice(0, 2) + path.charAt(2);
    rest = path.slice(3);
  } else if (path.startsWith("/") || path.startsWith("\\")) {
    root = path.charAt(0);
    rest = path.slice(1);
  }
  const separator = root.endsWith("\\") || (!root && path.includes("\\") && !path.includes("/")) ? "\\" : "/";
  const segments: string[] = [];
  for (const part of rest.split(/[\\/]/)) {
    if (part === "" || part === ".") continue;
    if (part === "..") segments.pop();
    else segments.push(part);
  }
  return { root, segments, separator };
}

function joinSplit({ root, segments, separator }: SplitPath): string {
  return root + segments.join(separator);
}

function withoutFragment(text: string): string {
  const hash = text.indexOf("#");
  return hash < 0 ? text : text.slice(0, hash);
}

function local(reference: string, path: string): LinkTarget {
  const normalised = joinSplit(splitPath(path));
  const kind = fileKindOf(normalised);
  return { kind: kind === "document" || kind === "image" ? kind : "file", reference, absPath: normalised };
}

function fileUrl(reference: string, rest: string): LinkTarget {
  let path: string;
  if (rest.startsWith("//")) {
    const slash = rest.indexOf("/", 2);
    const host = slash < 0 ? rest.slice(2) : rest.slice(2, slash);
    if (host !== "" && host.toLowerCase() !== "localhost") return { kind: "network", reference };
    path = slash < 0 ? "" : rest.slice(slash);
  } else {
    path = rest;
  }
  path = decodeLenient(withoutFragment(path));
  if (/^\/[A-Za-z]:[\\/]/.test(path)) path = path.slice(1);
  if (path === "") return { kind: "blocked", reference };
  if (!path.startsWith("/") && !DRIVE.test(path)) path = "/" + path;
  return local(reference, path);
}

/** What a reference written in a document points to. */
export function resolveLinkTarget(reference: string, options: { baseDir?: string | null } = {}): LinkTarget {
  const text = cleanReference(reference);
  if (text === "") return { kind: "empty", reference };
  if (text.startsWith("#")) return { kind: "anchor", reference, anchor: decodeLenient(text.slice(1)) };
  if (DRIVE.test(text)) return local(reference, decodeLenient(withoutFragment(text)));
  if (text.startsWith("\\\\")) return { kind: "network", reference };
  if (/^\/\/[^/\s]/.test(text)) return { kind: "remote", reference, url: "https:" + text };
  if (text.startsWith("/")) return local(reference, decodeLenient(withoutFragment(text)));
  const scheme = SCHEME.exec(text)?.[1]?.toLowerCase();
  if (scheme === "file") return fileUrl(reference, text.slice(5));
  if (scheme && REMOTE_SCHEMES.has(scheme)) return { kind: "remote", reference, url: text };
  if (scheme && INTERNAL_SCHEMES.has(scheme)) return { kind: "internal", reference };
  if (scheme) return { kind: "blocked", reference };
  const relative = withoutFragment(text);
  if (relative === "") return { kind: "empty", reference };
  const baseDir = options.baseDir;
  if (!baseDir) return { kind: "unresolvable", reference };
  const base = splitPath(baseDir);
  return local(reference, joinSplit(base) + base.separator + decodeLenient(relative));
}

// ---------------------------------------------------------------- writing

const ENCODED: Readonly<Record<string, string>> = {
  "%": "%25",
  " ": "%20",
  "#": "%23",
  "?": "%3F",
  "(": "%28",
  ")": "%29",
};

/** A path text with "%", blank, "#", "?", "(" and ")" percent-encoded. */
export function encodeReferencePath(path: string): string {
  return path.replace(/[% #?()]/g, (c) => ENCODED[c]!);
}

function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

const sameRoot = (a: string, b: string) =>
  a === "/" || b === "/" ? a === b : a.replace(/\\/g, "/").toLowerCase() === b.replace(/\\/g, "/").toLowerCase();

/**
 * The path written relative to a folder ("../" per level up, "/" between
 * segments, each segment encoded); the whole path encoded when the roots
 * differ or no folder is given.
 */
export function relativeReferencePath(path: string, baseDir?: string | null): string {
  if (!baseDir) return encodeReferencePath(path);
  const target = splitPath(path);
  const base = splitPath(baseDir);
  if (!target.root || !base.root || !sameRoot(target.root, base.root)) return encodeReferencePath(path);
  const fold = target.root !== "/";
  const eq = (a: string, b: string) => (fold ? a.toLowerCase() === b.toLowerCase() : a === b);
  let common = 0;
  while (
    common < base.segments.length &&
    common < target.segments.length &&
    eq(base.segments[common]!, target.segments[common]!)
  )
    common++;
  const up = base.segments.slice(common).map(() => "..");
  return [...up, ...target.segments.slice(common).map(encodeReferencePath)].join("/");
}

/**
 * The Markdown reference to a file: "[name](target)", "![name](target)" for
 * images; the name is the file name without its extension (the whole name
 * when that leaves nothing) with "[", "\" and "]" escaped.
 */
export function markdownReference(path: string, baseDir?: string | null): string {
  const fileName = fileNameOf(path);
  const dot = fileName.lastIndexOf(".");
  const stem = dot > 0 ? fileName.slice(0, dot) : fileName;
  const name = (stem || fileName).replace(/[[\\\]]/g, (c) => "\\" + c);
  const target = relativeReferencePath(path, baseDir);
  return `${fileKindOf(path) === "image" ? "!" : ""}[${name}](${target})`;
}

const HOST_WITH_PORT = /^(?:[\w-]+\.)+[A-Za-z]{2,}:\d{1,5}(?:[/?#]\S*)?$/;
const MAIL_ADDRESS = /^[^\s@/\\]+@[^\s@.]+(?:\.[^\s@.]+)+$/;

/** A typed address as it is stored: a bare host with a port or "www." gets https, a mail address mailto. */
export function normaliseTypedLink(text: string): string {
  const typed = text.trim();
  if (HOST_WITH_PORT.test(typed) || /^www\./i.test(typed)) return "https://" + typed;
  if (MAIL_ADDRESS.test(typed)) return "mailto:" + typed;
  return typed;
}

// ---------------------------------------------------------------- rendering

// Relative references render as written whatever the shown document's folder.
const RENDER_BASE = "/";

/** The href a rendered link carries: only web, anchor and local targets keep one. */
export function safeLinkHref(href: unknown): string | null {
  const reference = String(href ?? "");
  const target = resolveLinkTarget(reference, { baseDir: RENDER_BASE });
  return target.kind === "remote" || target.kind === "anchor" || isLocalTarget(target) ? reference : null;
}

/** The source a rendered image carries: a blocked one becomes "#"; data: and blob: stay (images only). */
export function safeImageSrc(src: unknown): string {
  const reference = String(src ?? "");
  const target = resolveLinkTarget(reference, { baseDir: RENDER_BASE });
  if (target.kind === "blocked" || /^data:text\/html/i.test(cleanReference(reference))) return "#";
  return reference;
}

// ---------------------------------------------------------------- hand-over

/**
 * Files never handed to the system to open: programs and shortcuts of the
 * other desktop's table, and on this one desktop entries, shell scripts and
 * self-running installers. Matched as case-insensitive suffixes.
 */
export const EXECUTABLE_SUFFIXES: readonly string[] = [
  ".exe",
  ".com",
  ".bat",
  ".cmd",
  ".msi",
  ".msp",
  ".msix",
  ".scr",
  ".cpl",
  ".dll",
  ".drv",
  ".hta",
  ".lnk",
  ".url",
  ".wsh",
  ".ws",
  ".wsf",
  ".vbs",
  ".vbe",
  ".js",
  ".jse",
  ".ps1",
  ".psm1",
  ".msh",
  ".appref-ms",
  ".mmc",
  ".desktop",
  ".sh",
  ".run",
  ".appimage",
];

export function isExecutablePath(path: string): boolean {
  const lower = path.toLowerCase();
  return EXECUTABLE_SUFFIXES.some((suffix) => lower.endsWith(suffix));
}
