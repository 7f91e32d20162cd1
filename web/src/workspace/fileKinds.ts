// The kinds of file the workspace shows, by extension. The list of every
// extension is what the page sends to the native tree scan and import.
import { lastSegment } from "./paths";

export type FileKind = "document" | "image" | "video" | "audio";

export const FILE_KINDS: ReadonlyArray<{ kind: FileKind; extensions: readonly string[] }> = [
  { kind: "document", extensions: ["md", "markdown"] },
  { kind: "image", extensions: ["png", "jpg", "jpeg", "gif", "webp", "svg", "avif", "bmp", "ico"] },
  { kind: "video", extensions: ["mp4", "m4v", "webm", "ogv", "mov"] },
  { kind: "audio", extensions: ["mp3", "wav", "ogg", "m4a", "aac", "flac", "opus"] },
];

export const SUPPORTED_EXTENSIONS: readonly string[] = FILE_KINDS.flatMap((k) => k.extensions);

/** The lower-case extension of the last name; none for ".name" or "name.". */
export function extensionOf(path: string): string | null {
  const name = lastSegment(path);
  const dot = name.lastIndexOf(".");
  if (dot <= 0 || dot === name.length - 1) return null;
  return name.slice(dot + 1).toLowerCase();
}

export function fileKindOf(path: string): FileKind | null {
  const ext = extensionOf(path);
  if (ext === null) return null;
  return FILE_KINDS.find((k) => k.extensions.includes(ext))?.kind ?? null;
}

const EXECUTABLE_SUFFIXES = [
  ".exe", ".com", ".bat", ".cmd", ".msi", ".msp", ".msix", ".scr", ".cpl", ".dll", ".drv", ".hta", ".lnk",
  ".url", ".wsh", ".ws", ".wsf", ".vbs", ".vbe", ".js", ".jse", ".ps1", ".psm1", ".msh", ".appref-ms", ".mmc",
  // What starts a program on this platform when handed to the desktop.
  ".desktop", ".sh", ".run", ".appimage",
];

/** Whether handing the file to the system could start a program. */
export function hasExecutableExtension(path: string): boolean {
  const lower = path.toLowerCase();
  return EXECUTABLE_SUFFIXES.some((suffix) => lower.endsWith(suffix));
}
