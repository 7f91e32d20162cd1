// How the editor shows an image source, and how the toolbar and viewer
// describe it. Only a local target of the image kind is ever read as bytes:
// a reference to a document or any other file is shown as blocked, so a
// document cannot pull a file's contents into the page or an export.
import { resolveLinkTarget, type LinkTarget } from "../documents/linkTarget";
import { fileNameOf, folderOf } from "../ui/paths";

export type DegradedReason = "empty" | "unresolvable" | "network" | "blocked";

export type DisplaySource =
  | { kind: "degraded"; reason: DegradedReason }
  | { kind: "direct"; url: string }
  /** `key`: an "idb://" URL or an absolute local image path. */
  | { kind: "bytes"; key: string };

const IDB = "idb://";

export function displaySourceOf(src: string | null | undefined, baseDir: string | null): DisplaySource {
  const target = resolveLinkTarget(src ?? "", { baseDir });
  switch (target.kind) {
    case "empty":
    case "unresolvable":
    case "network":
      return { kind: "degraded", reason: target.kind };
    case "blocked":
    case "anchor":
    case "document":
    case "file":
      return { kind: "degraded", reason: "blocked" };
    case "internal": {
      const text = target.reference.trim();
      if (text.toLowerCase().startsWith(IDB)) return { kind: "bytes", key: IDB + text.slice(IDB.length) };
      return { kind: "direct", url: text };
    }
    case "remote":
      return { kind: "direct", url: target.url };
    case "image":
      return {
        kind: "bytes",
        key: /^[A-Za-z]:[\\/]/.test(target.absPath) ? target.absPath.replace(/\//g, "\\") : target.absPath,
      };
  }
}

export interface SourceDescription {
  kind: LinkTarget["kind"];
  label: string;
  target: string;
  location: string;
  name: string;
  copyable: boolean;
  revealable: boolean;
}

export function describeSource(src: string | null | undefined, baseDir: string | null): SourceDescription {
  const raw = src ?? "";
  const target = resolveLinkTarget(raw, { baseDir });
  const absPath = "absPath" in target ? target.absPath : null;
  const isData = /^data:/i.test(raw.trim());
  const text = absPath ?? (target.kind === "remote" ? target.url : raw);
  const label = isData ? raw.trim().slice(0, 24) + "…" : text;
  let name = label;
  let location = "";
  const path = absPath ?? (target.kind === "network" ? raw.trim() : null);
  if (path) {
    name = fileNameOf(path);
    location = folderOf(path);
  } else if (target.kind === "remote") {
    try {
      const url = new URL(target.url);
      name = decodeURIComponent(url.pathname.split("/").filter(Boolean).pop() ?? url.host) || url.host;
      location = url.origin;
    } catch {
      // The whole text stands as its name.
    }
  }
  const named =
    target.kind === "image" || target.kind === "document" || target.kind === "file" || target.kind === "network";
  return {
    kind: target.kind,
    label: named ? name : label,
    target: text,
    location,
    name,
    copyable: !isData && target.kind !== "empty" && target.kind !== "blocked",
    revealable: absPath !== null,
  };
}
