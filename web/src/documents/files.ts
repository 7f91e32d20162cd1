// The file operations the document repository needs, over the desktop file
// port and the file-scope grants. The repository writes temporary, aside and
// kept-version files beside a document, so every path is granted first.
import { desktopFilePort, type WrittenFile } from "../bridge/filePort";
import { fsGrant } from "../bridge/grantPort";
import { invoke, pluginCommand } from "../bridge/host";
import type { TextPatch } from "./textPatch";
import type { RewriteItem, RewriteOutcome } from "./documentStore";

export interface FileMeta {
  mtimeMs: number;
  size: number;
  /**
   * What changes whenever anything changes the file (its identity, size and
   * exact times); absent where the platform cannot tell.
   */
  change?: string | null;
}

export interface DocumentFiles {
  /** Asks the native side to allow the path; failures are the grant's to log. */
  grant(path: string): Promise<void>;
  readText(path: string): Promise<string>;
  /** Answers the written file's change token when the platform can vouch for it. */
  writeText(path: string, text: string): Promise<WrittenFile | void | null>;
  /** Replaces the middle of a file this page wrote, still as its change token `base` says; absent where unsupported. */
  patchText?(path: string, base: string, patch: TextPatch): Promise<WrittenFile | null>;
  exists(path: string): Promise<boolean>;
  /** Replaces `to` when it exists (an atomic replace on this platform). */
  rename(from: string, to: string): Promise<void>;
  remove(path: string): Promise<void>;
  copy(from: string, to: string): Promise<void>;
  stat(path: string): Promise<FileMeta>;
}

interface StatAnswer {
  mtime?: unknown;
  size?: unknown;
  change?: unknown;
}

const numberOr0 = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/**
 * Native file access. Sends "plugin:fs|read_text_file" {path},
 * "write_text_file" {path, data}, "patch_text_file" {path, base, keepStart,
 * keepEnd, data, length}, "exists" {path}, "rename" {oldPath,
 * newPath}, "remove" {path}, "copy_file" {fromPath, toPath} through the file
 * port, and "stat" {path} directly (the port offers only the folder flag).
 */
export const nativeDocumentFiles: DocumentFiles = {
  grant: (path) => fsGrant.grantFileScope(path),
  readText: (path) => desktopFilePort().readText(path),
  writeText: (path, text) => desktopFilePort().writeText(path, text),
  patchText: (path, base, patch) => {
    const port = desktopFilePort();
    return port.patchText ? port.patchText(path, base, patch) : Promise.reject(new Error("no patch write"));
  },
  exists: (path) => desktopFilePort().exists(path),
  rename: (from, to) => desktopFilePort().rename(from, to),
  remove: (path) => desktopFilePort().remove(path),
  copy: (from, to) => desktopFilePort().copy(from, to),
  async stat(path) {
    const answer = (await invoke(pluginCommand("fs", "stat"), { path })) as StatAnswer | null;
    const change = typeof answer?.change === "string" ? answer.change : null;
    return { mtimeMs: numberOr0(answer?.mtime), size: numberOr0(answer?.size), change };
  },
};

// A native batch outcome as the document store tells it; anything else is
// an outcome this page cannot tell.
function rewriteOutcomeOf(answer: unknown): RewriteOutcome {
  const { kind, reason } = (answer ?? {}) as { kind?: unknown; reason?: unknown };
  if (kind === "changed") return { kind, applied: true, indexed: null };
  if (kind === "unchanged" && reason === "missing") return { kind, reason };
  if (kind === "conflict" && reason === "external-modified") return { kind, reason, applied: false };
  if (kind === "conflict" && reason === "post-write-diverged") return { kind, reason, applied: true };
  if (kind === "failed" && reason === "io") return { kind, reason };
  return { kind: "failed", reason: "outcome-unknown" };
}

/**
 * Writes each item's `next` over its file while the file holds `expected`,
 * in one native call ("plugin:fs|rewrite_text_files" {items: [{path,
 * expected, data}]}); answers the outcomes in item order. Rejects when the
 * call fails, after which any of its files may have been written.
 */
export async function rewriteTextFiles(items: readonly RewriteItem[]): Promise<RewriteOutcome[]> {
  await Promise.all(items.map((item) => fsGrant.grantFileScope(item.path)));
  const answers = await invoke(pluginCommand("fs", "rewrite_text_files"), {
    items: items.map(({ path, expected, next }) => ({ path, expected, data: next })),
  });
  if (!Array.isArray(answers) || answers.length !== items.length) throw new Error("批量写入的回答与文件数不符");
  return answers.map(rewriteOutcomeOf);
}
