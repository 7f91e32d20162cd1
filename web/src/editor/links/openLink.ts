// Following a link: web addresses go to the system browser, headings of the
// document are jumped to, Markdown files open as documents of the program,
// other files open with the system's program, and executables, unknown
// schemes and places that cannot be reached are refused with a notice.
import type { Node } from "prosemirror-model";
import { TextSelection } from "prosemirror-state";
import { desktopFilePort } from "../../bridge/filePort";
import { translate } from "../../i18n";
import { slugify } from "../../markdown";
import { documentsPort } from "../../ports/documents";
import { mediaPort } from "../../ports/media";
import { showNotice, type NoticeLevel } from "../../ui/actions";
import { isDesktopRealFileMode } from "../../ui/platform/featurePolicy";
import { folderOf } from "../../ui/paths";
import { openExternal } from "../../ui/platform/linkOpener";
import { EditorManager } from "../editorManager";
import { isExecutablePath, isLocalTarget, resolveLinkTarget, type LinkTarget } from "../../documents/linkTarget";
import { scopedLog } from "../../base/logger";
import { revealBlock } from "../viewport";
const log = scopedLog("reference");

export interface ReferenceHandlers {
  /** Opens a Markdown file as a document of the program; answers whether it opened. */
  openDocumentFile(path: string): Promise<boolean> | boolean;
  /** Jumps to the heading the anchor names; answers whether one was found. */
  jumpToAnchor(anchor: string): boolean;
}

export interface OpenLinkDeps {
  handlers: () => ReferenceHandlers;
  baseDir: () => string | null;
  /** Grants the path to the page and answers whether the file exists. */
  exists(path: string): Promise<boolean>;
  openWithSystem(path: string): Promise<boolean>;
  openExternal(url: string): Promise<void>;
  notify(level: NoticeLevel, key: string, vars?: Record<string, string>): void;
}

/** Follows a reference; answers whether it was handled. */
export async function followLink(reference: string, deps: OpenLinkDeps): Promise<boolean> {
  const target: LinkTarget = resolveLinkTarget(reference, { baseDir: deps.baseDir() });
  switch (target.kind) {
    case "empty":
    case "internal":
      return false;
    case "anchor":
      if (!deps.handlers().jumpToAnchor(target.anchor)) deps.notify("info", "editor:reference.anchorNotFound");
      return true;
    case "remote":
      await deps.openExternal(target.url);
      return true;
    case "unresolvable":
      deps.notify("info", "editor:reference.desktopOnly");
      return true;
    case "blocked":
      deps.notify("warning", "editor:reference.blocked");
      return true;
    case "network": {
      const unc = networkPath(target.reference);
      if (!(await deps.openWithSystem(unc))) deps.notify("warning", "editor:reference.openFailed", { path: unc });
      return true;
    }
  }
  if (!isLocalTarget(target)) return false;
  const path = target.absPath;
  // Executables are refused before anything looks at the file.
  if (target.kind !== "document" && isExecutablePath(path)) {
    deps.notify("warning", "editor:reference.executableBlocked", { path });
    return true;
  }
  if (!(await deps.exists(path))) {
    deps.notify("warning", "editor:reference.targetMissing", { path });
    return true;
  }
  if (target.kind === "document") {
    await deps.handlers().openDocumentFile(path);
    return true;
  }
  if (!(await deps.openWithSystem(path))) deps.notify("warning", "editor:reference.openFailed", { path });
  return true;
}

/** A file URL of another computer (or a "\\host" path) in its UNC form. */
function networkPath(reference: string): string {
  const text = reference.trim();
  if (text.startsWith("\\\\")) return text;
  const rest = text.replace(/^file:\/\//i, "");
  return "\\\\" + rest.replace(/\//g, "\\");
}

// ---------------------------------------------------------------- the page's handlers

let handlers: ReferenceHandlers = {
  openDocumentFile: async (path) => (await documentsPort().openFileByPath(path, { preview: false })) === "opened",
  jumpToAnchor: () => false,
};
let basePath: string | null = null;
let basePathSource: (() => string | null) | null = null;

/** Merges handlers into the ones links are followed with. */
export function setReferenceHandlers(next: Partial<ReferenceHandlers>): void {
  handlers = { ...handlers, ...next };
}

/** The file relative links resolve against (its folder); null for none. */
export function setReferenceBasePath(path: string | null): void {
  basePath = path;
}

/** The shown document's file, asked at each use (the editor installs it). */
export function setReferenceBasePathSource(source: (() => string | null) | null): void {
  basePathSource = source;
}

/** The folder of the active document's file, or null when it has none. */
export function activeDocumentDir(): string | null {
  const path = basePathSource?.() ?? basePath;
  return (path && folderOf(path)) || null;
}

async function grantedExists(path: string): Promise<boolean> {
  try {
    await documentsPort().grantFileScope(path);
    return await desktopFilePort().exists(path);
  } catch {
    return false;
  }
}

const pageDeps: OpenLinkDeps = {
  handlers: () => handlers,
  baseDir: () => (isDesktopRealFileMode() ? activeDocumentDir() : null),
  exists: grantedExists,
  openWithSystem: (path) => mediaPort().shellOpenWithSystem(path),
  openExternal,
  notify: (level, key, vars) => showNotice({ level, title: translate(key, vars) }),
};

/** Follows a link of the shown document. */
export function openLink(reference: string): Promise<boolean> {
  return followLink(reference, pageDeps).catch((error) => {
    log.warn("打开链接失败:", error);
    return false;
  });
}

/** The position of the heading an anchor names: by its slug (repeats suffixed "-n") or its text. */
export function headingPosOf(doc: Node, anchor: string): number | null {
  const seen = new Map<string, number>();
  let found: number | null = null;
  const wanted = anchor.trim();
  doc.descendants((node, pos) => {
    if (found !== null) return false;
    if (node.type.name !== "heading") return true;
    const base = slugify(node.textContent);
    const n = seen.get(base) ?? 0;
    seen.set(base, n + 1);
    const slug = n === 0 ? base : `${base}-${n}`;
    if (slug === wanted || slug === wanted.toLowerCase() || node.textContent.trim() === wanted) found = pos;
    return false;
  });
  return found;
}

/** Installs the page's anchor jump: to the heading in the shown editor. */
export function installReferenceHandlers(): void {
  setReferenceHandlers({
    jumpToAnchor: (anchor) => {
      const view = EditorManager.getState().view;
      if (!view) return false;
      const pos = headingPosOf(view.state.doc, anchor);
      if (pos === null) return false;
      const jump = revealBlock(view, pos);
      const tr = view.state.tr.setSelection(TextSelection.near(view.state.doc.resolve(pos + 1)));
      view.dispatch(tr.scrollIntoView());
      const dom = view.nodeDOM(pos);
      if (dom instanceof HTMLElement) dom.scrollIntoView({ block: "start", behavior: jump ? "auto" : "smooth" });
      view.focus();
      return true;
    },
  });
}
