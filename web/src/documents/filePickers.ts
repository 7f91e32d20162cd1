// The page's desktop file functions: the system dialogs for Markdown, image
// and HTML files, small file helpers, and the save-as that writes a Markdown
// text to a new place and takes its images along, so that a document saved
// elsewhere still shows its pictures. Every function grants the paths it
// touches before it touches them.
//
// The images go into the target's "assets" folder and never replace a file
// that is already there: a name that holds other bytes makes the image take
// the next free name ("a-2.png"), a name that holds the same bytes is used as
// it is.
import type { DialogFilter, DirEntry, OpenDialogOptions, SaveDialogOptions } from "../bridge/filePort";
import {
  ASSETS_FOLDER,
  IMAGE_EXTENSIONS,
  encodeAssetPath,
  gatherAssets,
  numberedName,
  rewriteDestinations,
  safeSegment,
  sameFolder,
  type GatheredAsset,
} from "./assetGathering";
import type { FileMeta } from "./files";
import { extensionOf, fileNameOf, folderOf, joinPath } from "../ui/paths";
import { scopedLog } from "../base/logger";
const log = scopedLog("file-picker");
// Its lines carry their scope in their own texts.
const rawLog = scopedLog(null);

export const MARKDOWN_FILTER: DialogFilter = { name: "Markdown", extensions: ["md", "markdown"] };
export const IMAGE_FILTER: DialogFilter = { name: "Image", extensions: [...IMAGE_EXTENSIONS] };
export const HTML_FILTER: DialogFilter = { name: "HTML", extensions: ["html", "htm"] };

const IMAGE_TYPES: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  svg: "image/svg+xml",
  avif: "image/avif",
  bmp: "image/bmp",
  ico: "image/x-icon",
};

const LOG_GATHER_FAILED = "[file-picker] 收拢图片失败:";
const FOLDER_COPY_DEPTH = 16;
const NAME_TRIES = 1000;

export interface PickerDeps {
  open(options: OpenDialogOptions): Promise<string | string[] | null>;
  save(options: SaveDialogOptions): Promise<string | null>;
  grantFile(path: string): Promise<void>;
  grantDir(path: string, recursive: boolean): Promise<boolean>;
  readText(path: string): Promise<string>;
  /**
   * The file's metadata just before `readText` reads it, so that the text
   * read can stand for the file while its change token stays; null where it
   * cannot vouch for the read (the text was read earlier, or no metadata).
   */
  metaBeforeRead?(path: string): Promise<FileMeta | null>;
  readBytes(path: string): Promise<Uint8Array>;
  /** Replaces the file as a whole (temporary file and rename). */
  writeText(path: string, text: string): Promise<void>;
  writeBytes(path: string, bytes: Uint8Array): Promise<void>;
  /** Creates the file; refuses when it already exists. */
  writeBytesNew(path: string, bytes: Uint8Array): Promise<void>;
  copy(from: string, to: string): Promise<void>;
  exists(path: string): Promise<boolean>;
  isDirectory(path: string): Promise<boolean>;
  readDir(path: string): Promise<DirEntry[]>;
  mkdir(path: string): Promise<void>;
  remove(path: string): Promise<void>;
  rename(from: string, to: string): Promise<void>;
}

export interface PickedMarkdown {
  name: string;
  content: string;
  nativePath: string;
  /** The file's metadata seen just before its text was read, when known. */
  seen?: FileMeta | null;
}

/** Why a Markdown file could not be read: gone, not UTF-8 text, or another read error. */
export type MarkdownReadFailure = "missing" | "not-utf8" | "unreadable";
export type MarkdownRead =
  { ok: true; file: PickedMarkdown } | { ok: false; reason: MarkdownReadFailure; error?: unknown };

export type FosteredImageReader = (id: string) => Promise<{ name: string; blob: Blob } | null | undefined>;

/** The native side refuses to read a file as text when it is not UTF-8. */
export function isNotUtf8Error(error: unknown): boolean {
  const text = typeof error === "string" ? error : error instanceof Error ? error.message : String(error);
  return /not valid UTF-8/i.test(text);
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

const firstPath = (answer: string | string[] | null) => (Array.isArray(answer) ? (answer[0] ?? null) : answer);

interface ReadyAsset extends GatheredAsset {
  bytes?: Uint8Array;
  /** The name it gets under the target's assets folder. */
  target: string;
  /** A file with the same bytes is already there. */
  present: boolean;
}

export function createFilePickers(deps: PickerDeps) {
  let fostered: FosteredImageReader | null = null;

  async function readMarkdownFile(path: string): Promise<MarkdownRead> {
    await deps.grantFile(path);
    try {
      const seen = deps.metaBeforeRead ? await deps.metaBeforeRead(path).catch(() => null) : null;
      const content = await deps.readText(path);
      return { ok: true, file: { name: fileNameOf(path), content, nativePath: path, seen } };
    } catch (error) {
      let exists = true;
      try {
        exists = await deps.exists(path);
      } catch {
        // Unanswerable: the read error stands.
      }
      if (!exists) return { ok: false, reason: "missing", error };
      return { ok: false, reason: isNotUtf8Error(error) ? "not-utf8" : "unreadable", error };
    }
  }

  async function bytesOf(asset: GatheredAsset & { bytes?: Uint8Array }): Promise<Uint8Array> {
    if (asset.bytes) return asset.bytes;
    if (asset.source.kind !== "path") throw new Error("没有可读的图片内容");
    await deps.grantFile(asset.source.path);
    return deps.readBytes(asset.source.path);
  }

  /** "free", "same" (the very bytes are there already) or "other" (something else is there, or it cannot be told). */
  async function targetState(
    targetPath: string,
    asset: GatheredAsset & { bytes?: Uint8Array },
  ): Promise<"free" | "same" | "other"> {
    try {
      if (!(await deps.exists(targetPath))) return "free";
      const [have, want] = await Promise.all([deps.readBytes(targetPath), bytesOf(asset)]);
      return sameBytes(have, want) ? "same" : "other";
    } catch {
      return "other";
    }
  }

  async function sourceExists(path: string): Promise<boolean> {
    try {
      await deps.grantFile(path);
      return await deps.exists(path);
    } catch {
      return false;
    }
  }

  async function placeAssets(
    assets: Array<GatheredAsset & { bytes?: Uint8Array }>,
    assetsDir: string,
  ): Promise<ReadyAsset[]> {
    const taken = new Set<string>();
    const ready: ReadyAsset[] = [];
    for (const asset of assets) {
      // An image that is not there to copy keeps its reference as it was.
      if (asset.source.kind === "path" && !(await sourceExists(asset.source.path))) continue;
      for (let n = 1; n <= NAME_TRIES; n++) {
        const name = n === 1 ? asset.name : numberedName(asset.name, n);
        if (taken.has(name.toLowerCase())) continue;
        const state = await targetState(joinPath(assetsDir, name), asset);
        if (state === "other") continue;
        taken.add(name.toLowerCase());
        ready.push({ ...asset, target: name, present: state === "same" });
        break;
      }
    }
    return ready;
  }

  async function copyAsset(asset: ReadyAsset, assetsDir: string): Promise<void> {
    const to = joinPath(assetsDir, asset.target);
    const label = asset.source.kind === "path" ? asset.source.path : asset.name;
    try {
      await deps.grantFile(to);
      if (asset.target.includes("/")) await deps.mkdir(folderOf(to));
      if (asset.source.kind === "fostered") {
        await deps.writeBytesNew(to, await bytesOf(asset));
        return;
      }
      // Taken meanwhile by someone else: left to them.
      if (await deps.exists(to)) throw new Error(`目标已存在，未覆盖: ${to}`);
      await deps.grantFile(asset.source.path);
      await deps.copy(asset.source.path, to);
    } catch (error) {
      rawLog.warn(LOG_GATHER_FAILED, label, error);
    }
  }

  /** Copies a folder's files into another, leaving every file already there as it is. Errors are ignored. */
  async function copyFolderKeepingExisting(from: string, to: string, depth = 0): Promise<void> {
    if (depth > FOLDER_COPY_DEPTH) return;
    try {
      if (!(await deps.isDirectory(from))) return;
      await deps.grantDir(from, true);
      await deps.mkdir(to);
      for (const entry of await deps.readDir(from)) {
        const source = joinPath(from, entry.name);
        const target = joinPath(to, entry.name);
        if (entry.isDirectory) await copyFolderKeepingExisting(source, target, depth + 1);
        else if (entry.isFile && !(await deps.exists(target).catch(() => true)))
          await deps.copy(source, target).catch(() => undefined);
      }
    } catch {
      // Best effort: the referenced images were copied one by one already.
    }
  }

  /**
   * Writes `text` to `path`, taking along the local images it refers to
   * (relative ones read against the folder of `copyAssetsFrom`) and the
   * images kept in the page's image store. Saving into the document's own
   * folder writes the text unchanged. Only the main file's write can fail
   * the call; images that cannot be copied are logged and left.
   */
  async function writeMarkdownWithAssets(path: string, text: string, copyAssetsFrom?: string | null): Promise<void> {
    await deps.grantFile(path);
    const sourceDir = copyAssetsFrom ? folderOf(copyAssetsFrom) : "";
    const targetDir = folderOf(path);
    if (sourceDir && sameFolder(sourceDir, targetDir)) {
      await deps.writeText(path, text);
      return;
    }
    const gathered: Array<GatheredAsset & { bytes?: Uint8Array }> = [];
    for (const asset of gatherAssets(text, sourceDir)) {
      if (asset.source.kind === "path") {
        gathered.push(asset);
        continue;
      }
      let kept: Awaited<ReturnType<FosteredImageReader>> = null;
      try {
        kept = fostered ? await fostered(asset.source.id) : null;
      } catch (error) {
        rawLog.warn(LOG_GATHER_FAILED, asset.source.id, error);
      }
      // Without the stored image its reference stays as it was.
      if (!kept) continue;
      gathered.push({ ...asset, name: safeSegment(kept.name), bytes: new Uint8Array(await kept.blob.arrayBuffer()) });
    }
    if (gathered.length === 0) {
      await deps.writeText(path, text);
      return;
    }
    const assetsDir = joinPath(targetDir, ASSETS_FOLDER);
    await deps.grantDir(assetsDir, true);
    const placed = await placeAssets(gathered, assetsDir);
    const replacements = placed.flatMap((asset) =>
      asset.ownAsset && asset.target === asset.name
        ? []
        : asset.references.map(({ ref, fragment }) => ({ ref, destination: encodeAssetPath(asset.target) + fragment })),
    );
    await deps.writeText(path, rewriteDestinations(text, replacements));
    try {
      await deps.mkdir(assetsDir);
    } catch (error) {
      rawLog.warn(LOG_GATHER_FAILED, assetsDir, error);
    }
    for (const asset of placed) if (!asset.present) await copyAsset(asset, assetsDir);
    if (sourceDir) await copyFolderKeepingExisting(joinPath(sourceDir, ASSETS_FOLDER), assetsDir);
  }

  async function pickSaveTarget(suggestedName: string, filters: DialogFilter[]): Promise<string | null> {
    const path = await deps.save({ defaultPath: suggestedName, filters });
    if (!path) return null;
    await deps.grantFile(path);
    return path;
  }

  return {
    readMarkdownFile,
    writeMarkdownWithAssets,

    /** The open dialog for one Markdown file, read as text; null when cancelled or unreadable. */
    async pickMarkdownFile(): Promise<PickedMarkdown | null> {
      const path = firstPath(await deps.open({ multiple: false, filters: [MARKDOWN_FILTER] }));
      if (!path) return null;
      const read = await readMarkdownFile(path);
      return read.ok ? read.file : null;
    },

    async openMarkdownByPath(path: string): Promise<PickedMarkdown | null> {
      const read = await readMarkdownFile(path);
      return read.ok ? read.file : null;
    },

    /** The open dialog for images; unreadable picks are skipped. */
    async pickImageFiles(multiple: boolean): Promise<Array<{ file: File; path: string }>> {
      const answer = await deps.open({ multiple, filters: [IMAGE_FILTER] });
      const paths = answer === null ? [] : Array.isArray(answer) ? answer : [answer];
      const out: Array<{ file: File; path: string }> = [];
      for (const path of paths) {
        try {
          await deps.grantFile(path);
          const bytes = await deps.readBytes(path);
          const type = IMAGE_TYPES[extensionOf(path) ?? ""] ?? "image/png";
          out.push({ file: new File([bytes as BlobPart], fileNameOf(path), { type }), path });
        } catch (error) {
          log.warn("读取所选图片失败:", path, error);
        }
      }
      return out;
    },

    /** The folder dialog; the folder is granted with everything below it. */
    async pickDirectory(defaultPath?: string): Promise<string | null> {
      const path = firstPath(
        await deps.open({ directory: true, recursive: true, ...(defaultPath ? { defaultPath } : {}) }),
      );
      if (!path) return null;
      await deps.grantDir(path, true);
      return path;
    },

    pickSavePath: (suggestedName: string) => pickSaveTarget(suggestedName, [MARKDOWN_FILTER]),

    /** The save dialog, then the save with the images; null when cancelled. */
    async saveMarkdownFile(
      suggestedName: string,
      text: string,
      options: { copyAssetsFrom?: string | null } = {},
    ): Promise<{ name: string; path: string } | null> {
      const path = await pickSaveTarget(suggestedName, [MARKDOWN_FILTER]);
      if (!path) return null;
      await writeMarkdownWithAssets(path, text, options.copyAssetsFrom);
      return { name: fileNameOf(path), path };
    },

    async pickHtmlSaveTarget(
      suggestedName: string,
    ): Promise<{ name: string; path: string; write(text: string): Promise<void> } | null> {
      const path = await pickSaveTarget(suggestedName, [HTML_FILTER]);
      if (!path) return null;
      return { name: fileNameOf(path), path, write: (text) => deps.writeText(path, text) };
    },

    async saveBinaryFile(suggestedName: string, bytes: Uint8Array, extensions: string[]): Promise<boolean> {
      const path = await pickSaveTarget(suggestedName, [{ name: extensions.join("/").toUpperCase(), extensions }]);
      if (!path) return false;
      await deps.writeBytes(path, bytes);
      return true;
    },

    async writeBinaryFile(path: string, bytes: Uint8Array): Promise<void> {
      await deps.grantFile(path);
      await deps.writeBytes(path, bytes);
    },

    async fileExists(path: string): Promise<boolean> {
      try {
        await deps.grantFile(path);
        return await deps.exists(path);
      } catch {
        return false;
      }
    },

    /** The file's bytes, typed when it is an image. */
    async readFileBlob(path: string): Promise<Blob | null> {
      try {
        await deps.grantFile(path);
        const bytes = await deps.readBytes(path);
        const type = IMAGE_TYPES[extensionOf(path) ?? ""];
        return new Blob([bytes as BlobPart], type ? { type } : {});
      } catch {
        return null;
      }
    },

    async removeFile(path: string): Promise<boolean> {
      try {
        await deps.grantFile(path);
        await deps.remove(path);
        return true;
      } catch {
        return false;
      }
    },

    async renameFile(from: string, to: string): Promise<boolean> {
      try {
        await deps.grantFile(from);
        await deps.grantFile(to);
        await deps.rename(from, to);
        return true;
      } catch {
        return false;
      }
    },

    setFosteredResolver(reader: FosteredImageReader | null): void {
      fostered = reader;
    },
  };
}

export type FilePickers = ReturnType<typeof createFilePickers>;
