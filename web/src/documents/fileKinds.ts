// The one table of file kinds: which extensions are documents, images,
// videos and audio. The workspace scans and imports with its extensions, the
// link resolver and the images take kinds from it.
import { extensionOf } from "../ui/paths";

export type FileKind = "document" | "image" | "video" | "audio";

export const FILE_KINDS: ReadonlyArray<{ kind: FileKind; extensions: readonly string[] }> = [
  { kind: "document", extensions: ["md", "markdown"] },
  { kind: "image", extensions: ["png", "jpg", "jpeg", "gif", "webp", "svg", "avif", "bmp", "ico"] },
  { kind: "video", extensions: ["mp4", "m4v", "webm", "ogv", "mov"] },
  { kind: "audio", extensions: ["mp3", "wav", "ogg", "m4a", "aac", "flac", "opus"] },
];

const KIND_OF = new Map<string, FileKind>(
  FILE_KINDS.flatMap(({ kind, extensions }) => extensions.map((e) => [e, kind] as const)),
);

const IMAGE_MIME: Readonly<Record<string, string>> = {
  jpg: "image/jpeg",
  svg: "image/svg+xml",
  ico: "image/vnd.microsoft.icon",
};

/** Every extension of the table, in table order: the workspace's `supportedExtensions`. */
export const supportedExtensions: readonly string[] = FILE_KINDS.flatMap((k) => k.extensions);

/** The kind of a path by its extension, or null. */
export function fileKindOf(path: string): FileKind | null {
  const ext = extensionOf(path);
  return ext === null ? null : (KIND_OF.get(ext) ?? null);
}

/** The MIME type of an image path, or null for other paths. */
export function imageMimeOf(path: string): string | null {
  const ext = extensionOf(path);
  if (ext === null || KIND_OF.get(ext) !== "image") return null;
  return IMAGE_MIME[ext] ?? `image/${ext}`;
}
