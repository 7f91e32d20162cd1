// The desktop file port: native dialogs and file access for the page's file
// functions. The slot lives on the global object so that every copy of this
// module in the page shares one port.
import { invoke, pluginCommand } from "./host";

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
  recursive?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** What a text write answers: the written file's change token (see "stat"), when it can vouch for it. */
export interface WrittenFile {
  change?: string | null;
}

export interface DesktopFilePort {
  open(options: OpenDialogOptions): Promise<string | string[] | null>;
  save(options: SaveDialogOptions): Promise<string | null>;
  readText(path: string): Promise<string>;
  writeText(path: string, text: string): Promise<WrittenFile | void | null>;
  /**
   * Replaces the middle of a text file the page wrote (see "patch_text_file"):
   * `base` is the change token that write answered. Rejects, leaving the
   * file, when the file is not that one any more.
   */
  patchText?(
    path: string,
    base: string,
    patch: { keepStart: number; keepEnd: number; data: string; length: number },
  ): Promise<WrittenFile | null>;
  readBytes(path: string): Promise<Uint8Array>;
  writeBytes(path: string, bytes: Uint8Array): Promise<void>;
  /** Writes a file that must not exist yet; fails when something is at the path. */
  writeNewBytes(path: string, bytes: Uint8Array): Promise<void>;
  exists(path: string): Promise<boolean>;
  remove(path: string): Promise<void>;
  rename(from: string, to: string): Promise<void>;
  readDir(path: string): Promise<DirEntry[]>;
  mkdir(path: string): Promise<void>;
  copy(from: string, to: string): Promise<void>;
  statIsDirectory(path: string): Promise<boolean>;
}

interface FilePortSlot {
  current: DesktopFilePort | null;
}

declare global {
  var __ravloDesktopFilePort__: FilePortSlot | undefined;
}

function slot(): FilePortSlot {
  const g = globalThis as typeof globalThis & { __ravloDesktopFilePort__?: FilePortSlot };
  if (!g.__ravloDesktopFilePort__) g.__ravloDesktopFilePort__ = { current: null };
  return g.__ravloDesktopFilePort__;
}

export function installDesktopFilePort(port: DesktopFilePort | null): void {
  slot().current = port;
}

/** The installed port; throws until the application frame has installed it. */
export function desktopFilePort(): DesktopFilePort {
  const port = slot().current;
  if (!port) throw new Error("[desktopFilePort] 桌面文件端口未注入：只有桌面运行时在应用框架挂载时安装它");
  return port;
}

function toBytes(answer: unknown): Uint8Array {
  if (answer instanceof ArrayBuffer) return new Uint8Array(answer);
  if (ArrayBuffer.isView(answer)) return new Uint8Array(answer.buffer, answer.byteOffset, answer.byteLength);
  if (Array.isArray(answer)) return Uint8Array.from(answer as number[]);
  throw new Error("[desktopFilePort] 读取字节的回答不是字节序列");
}

const fs = (command: string, args: Record<string, unknown>) => invoke(pluginCommand("fs", command), args);

export const nativeFilePort: DesktopFilePort = {
  open: (options) => invoke<string | string[] | null>(pluginCommand("dialog", "open"), { options }),
  save: (options) => invoke<string | null>(pluginCommand("dialog", "save"), { options }),
  readText: (path) => fs("read_text_file", { path }) as Promise<string>,
  writeText: async (path, text) => (await fs("write_text_file", { path, data: text })) as WrittenFile | null,
  patchText: async (path, base, patch) => (await fs("patch_text_file", { path, base, ...patch })) as WrittenFile | null,
  readBytes: async (path) => toBytes(await fs("read_file", { path })),
  writeBytes: async (path, bytes) => {
    await fs("write_file", { path, data: Array.from(bytes) });
  },
  writeNewBytes: async (path, bytes) => {
    await fs("write_file", { path, data: Array.from(bytes), options: { createNew: true } });
  },
  exists: async (path) => (await fs("exists", { path })) === true,
  remove: async (path) => {
    await fs("remove", { path });
  },
  rename: async (from, to) => {
    await fs("rename", { oldPath: from, newPath: to });
  },
  readDir: async (path) => {
    const entries = (await fs("read_dir", { path })) as Array<Record<string, unknown>> | null;
    return (entries ?? []).map((e) => ({
      name: String(e.name ?? ""),
      isDirectory: e.isDirectory === true,
      isFile: e.isFile === true,
    }));
  },
  mkdir: async (path) => {
    await fs("mkdir", { path, options: { recursive: true } });
  },
  copy: async (from, to) => {
    await fs("copy_file", { fromPath: from, toPath: to });
  },
  statIsDirectory: async (path) => {
    const stat = (await fs("stat", { path })) as { isDirectory?: unknown } | null;
    return stat?.isDirectory === true;
  },
};
