// Saving image materials as files: a file name from the material's name and
// the bytes' real type, and writing into a folder without ever replacing a
// file: a taken name gets " (n)" before its extension, and each file is
// created exclusively, so one that appears meanwhile is not overwritten.
import { PublishError } from "./failures";
import { sniffImageType } from "./images";

const EXTENSIONS: Record<string, string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
  "image/bmp": "bmp",
};

/** The extension of the bytes' image type; an unrecognised type is an unexpected response. */
export function extensionOfBytes(bytes: Uint8Array): string {
  const type = sniffImageType(bytes);
  if (type) return EXTENSIONS[type]!;
  const head = Array.from(bytes.subarray(0, 4), (b) => b.toString(16).padStart(2, "0")).join(" ");
  throw new PublishError({ kind: "unexpected-response", detail: `${bytes.length} bytes, ${head}` });
}

/** The material's name without a trailing image extension, with the characters file names forbid replaced, and the extension. */
export function materialFileName(name: string, extension: string): string {
  const base = name
    .replace(/\.(?:png|jpe?g|gif|webp|bmp)$/i, "")
    .replace(/[\\/:*?"<>|\u0000-\u001f\u007f]/g, "_")
    .trim();
  return `${base || "material"}.${extension}`;
}

/** "name (n).ext" */
export function numberedName(name: string, n: number): string {
  if (n < 2) return name;
  const dot = name.lastIndexOf(".");
  return dot > 0 ? `${name.slice(0, dot)} (${n})${name.slice(dot)}` : `${name} (${n})`;
}

export interface FolderWriter {
  exists(path: string): Promise<boolean>;
  /** Creates the file; fails when it already exists. */
  createNew(path: string, bytes: Uint8Array): Promise<void>;
}

const isExisting = (e: unknown) => /os error 17\b|File exists/i.test(e instanceof Error ? e.message : String(e));

/** Writes the bytes under the first free numbered form of the name; answers the path written. */
export async function writeIntoFolder(
  folder: string,
  name: string,
  bytes: Uint8Array,
  writer: FolderWriter,
  taken: Set<string>,
): Promise<string> {
  const join = (n: string) => (folder.endsWith("/") ? folder + n : `${folder}/${n}`);
  for (let n = 1; n < 10_000; n++) {
    const candidate = numberedName(name, n);
    if (taken.has(candidate)) continue;
    const path = join(candidate);
    if (await writer.exists(path)) continue;
    try {
      await writer.createNew(path, bytes);
      taken.add(candidate);
      return path;
    } catch (e) {
      if (!isExisting(e)) throw e;
    }
  }
  throw new Error(`[wechat] 没有可用的文件名：${name}`);
}
