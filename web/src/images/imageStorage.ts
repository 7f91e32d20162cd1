// Where an image's bytes live. A document with a folder keeps its pasted,
// fetched and cropped images as content-named files under "assets" beside
// it; a document without one keeps them as records of the page's image store,
// referred to as "idb://<id>", until it gets a folder. Bytes are read only for
// what is an image by its extension and by its first bytes.
//
// Nothing here deletes: neither records (see references.ts) nor files.
import { extensionOf, joinPath } from "../ui/paths";
import { ASSETS_FOLDER, assetExtension, assetFileName, recordFileName } from "./assetNaming";
import { newRecordId, type ImageDb } from "./imageDb";
import { imageMimeOf } from "../documents/fileKinds";
import { relativeReferencePath } from "../documents/linkTarget";
import { sniffImageType } from "./sniff";
import { scopedLog } from "../base/logger";
const log = scopedLog("imageStorage");

export const IDB_PREFIX = "idb://";
/** Images bound for the page's store may not be larger than this. */
export const MAX_KEPT_IMAGE_BYTES = 10 * 1024 * 1024;
const MAX_NAME_TRIES = 100;

export interface AssetFiles {
  grantDir(path: string, recursive: boolean): Promise<boolean>;
  grantFile(path: string): Promise<void>;
  mkdir(path: string): Promise<void>;
  exists(path: string): Promise<boolean>;
  readBytes(path: string): Promise<Uint8Array>;
  /** Creates the file; fails when something is there already. */
  writeBytesNew(path: string, bytes: Uint8Array): Promise<void>;
}

export interface StorageDeps {
  db: ImageDb;
  files: AssetFiles;
  folder(): string | null;
  /** Marks kept-image keys as in use by this page. */
  remember(keys: Iterable<string>): void;
  now(): number;
}

export interface StoredImage {
  src: string;
  idbKey: string | null;
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

const bytesOf = async (blob: Blob) => new Uint8Array(await blob.arrayBuffer());

export function createImageStorage(deps: StorageDeps) {
  const { db, files } = deps;

  /**
   * Writes the bytes under the folder's "assets" and answers the reference
   * ("assets/<name>"). A file of that name with the same bytes is used as it
   * is; one with other bytes is never replaced: the next numbered name is.
   */
  async function writeAsset(folder: string, bytes: Uint8Array, fileName: string, mime: string): Promise<string> {
    const assetsDir = joinPath(folder, ASSETS_FOLDER);
    await files.grantDir(assetsDir, true);
    try {
      await files.mkdir(assetsDir);
    } catch {
      // Already there, or the write below says what is wrong.
    }
    const name = await assetFileName(bytes, fileName, mime);
    const dot = name.lastIndexOf(".");
    for (let n = 1; n <= MAX_NAME_TRIES; n++) {
      const candidate = n === 1 ? name : `${name.slice(0, dot)}-${n}${name.slice(dot)}`;
      const path = joinPath(assetsDir, candidate);
      await files.grantFile(path);
      if (await files.exists(path)) {
        if (sameBytes(await files.readBytes(path), bytes)) return `${ASSETS_FOLDER}/${candidate}`;
        continue;
      }
      try {
        await files.writeBytesNew(path, bytes);
        return `${ASSETS_FOLDER}/${candidate}`;
      } catch (error) {
        // Made by someone else meanwhile: the same picture will do, another one is left alone.
        if (!(await files.exists(path))) throw error;
        if (sameBytes(await files.readBytes(path), bytes)) return `${ASSETS_FOLDER}/${candidate}`;
      }
    }
    throw new Error(`assets 中没有可用的文件名: ${name}`);
  }

  async function keep(blob: Blob, fileName: string): Promise<StoredImage> {
    const id = newRecordId(deps.now());
    deps.remember([id]);
    await db.put({ id, blob, name: fileName, type: blob.type, size: blob.size, createdAt: deps.now() });
    return { src: IDB_PREFIX + id, idbKey: id };
  }

  /** An image at a local path: its bytes when it is an image by extension and by content. */
  async function readLocalImage(path: string): Promise<Blob | null> {
    if (!imageMimeOf(path)) return null;
    await files.grantFile(path);
    const bytes = await files.readBytes(path);
    const type = sniffImageType(bytes);
    if (!type) {
      log.warn("文件内容不是图片，未读取:", path);
      return null;
    }
    return new Blob([bytes as BlobPart], { type });
  }

  async function readKept(id: string): Promise<Blob | null> {
    const record = await db.get(id);
    return record?.blob ?? null;
  }

  return {
    writeAsset,

    async store(blob: Blob, fileName: string): Promise<StoredImage> {
      const folder = deps.folder();
      if (folder) {
        try {
          return { src: await writeAsset(folder, await bytesOf(blob), fileName, blob.type), idbKey: null };
        } catch (error) {
          log.warn("asset write failed, fallback to IDB:", error);
        }
      }
      return keep(blob, fileName);
    },

    /** With a path (a picked or dropped file) the image is referenced where it is, not copied. */
    async storeOrReference(blob: Blob, fileName: string, path?: string | null): Promise<StoredImage> {
      if (!path) return this.store(blob, fileName);
      const folder = deps.folder();
      return { src: folder ? relativeReferencePath(path, folder) : path, idbKey: null };
    },

    goesToIndexedDB: (hasPath: boolean) => !hasPath && !deps.folder(),

    /** The bytes of an "idb://" reference, a bare record id or an absolute local image path. */
    async read(srcOrKey: string): Promise<Blob | null> {
      if (srcOrKey.startsWith(IDB_PREFIX)) return readKept(srcOrKey.slice(IDB_PREFIX.length));
      if (/^[A-Za-z]:[\\/]|^\//.test(srcOrKey)) return readLocalImage(srcOrKey);
      return readKept(srcOrKey);
    },

    /** A kept image with the name it goes by (its id and the extension of its type when it has none). */
    async readRecord(reference: string): Promise<{ blob: Blob; name: string } | null> {
      const id = reference.startsWith(IDB_PREFIX) ? reference.slice(IDB_PREFIX.length) : reference;
      const record = await db.get(id);
      if (!record) return null;
      return { blob: record.blob, name: record.name || recordFileName(id, record.type) };
    },

    /**
     * Moves every kept image a Markdown text refers to (outside code) into
     * the folder and answers the text with the new references. Images whose
     * record is gone keep their reference.
     */
    async materialiseText(text: string, folder: string): Promise<string> {
      const placed = new Map<string, string>();
      for (const id of new Set(keptIdsOutsideCode(text))) {
        const record = await db.get(id);
        if (!record) continue;
        const name = record.name && extensionOf(record.name) ? record.name : recordFileName(id, record.type);
        placed.set(
          id,
          await writeAsset(
            folder,
            await bytesOf(record.blob),
            name,
            record.type || `image/${assetExtension(name, "")}`,
          ),
        );
      }
      if (placed.size === 0) return text;
      return mapOutsideCode(text, (prose) =>
        prose.replace(/idb:\/\/([A-Za-z0-9_-]+)/g, (whole, id: string) => placed.get(id) ?? whole),
      );
    },
  };
}

export type ImageStorage = ReturnType<typeof createImageStorage>;

const FENCE = /^ {0,3}(`{3,}|~{3,})/;

/** Applies `f` to the text outside fenced blocks and inline code spans. */
export function mapOutsideCode(text: string, f: (prose: string) => string): string {
  const lines = text.split("\n");
  let fence: { char: string; length: number } | null = null;
  const out = lines.map((line) => {
    const m = FENCE.exec(line);
    if (fence) {
      if (m && m[1]![0] === fence.char && m[1]!.length >= fence.length && line.slice(m[0].length).trim() === "")
        fence = null;
      return line;
    }
    if (m) {
      fence = { char: m[1]![0]!, length: m[1]!.length };
      return line;
    }
    return line.replace(/(`+)[\s\S]*?\1|[^`]+|`+/g, (part) => (part.startsWith("`") ? part : f(part)));
  });
  return out.join("\n");
}

function keptIdsOutsideCode(text: string): string[] {
  const ids: string[] = [];
  mapOutsideCode(text, (prose) => {
    for (const m of prose.matchAll(/idb:\/\/([A-Za-z0-9_-]+)/g)) ids.push(m[1]!);
    return prose;
  });
  return ids;
}
