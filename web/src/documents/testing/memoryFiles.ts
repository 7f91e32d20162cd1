// An in-memory file system behind the repository's file interface, for
// tests: files are texts by path, every operation is recorded, and failures
// can be scripted per operation and path.
import type { DocumentFiles, FileMeta } from "../files";
import { applyPatch, type TextPatch } from "../textPatch";

export type FileOp =
  "grant" | "readText" | "writeText" | "patchText" | "exists" | "rename" | "remove" | "copy" | "stat";

interface ScriptedFailure {
  op: FileOp;
  matches: (path: string) => boolean;
  error: Error;
  remaining: number;
}

export class MemoryFiles implements DocumentFiles {
  readonly files = new Map<string, { text: string; mtimeMs: number }>();
  readonly log: string[] = [];
  private failures: ScriptedFailure[] = [];
  private clock = 1_000;

  /** Makes the next `times` calls of op on a matching path fail. */
  failOn(
    op: FileOp,
    path: string | RegExp | ((p: string) => boolean),
    error = new Error(`${op} failed`),
    times = 1,
  ): void {
    const matches =
      typeof path === "string"
        ? (p: string) => p === path
        : path instanceof RegExp
          ? (p: string) => path.test(p)
          : path;
    this.failures.push({ op, matches, error, remaining: times });
  }

  clearFailures(): void {
    this.failures = [];
  }

  put(path: string, text: string): void {
    this.files.set(path, { text, mtimeMs: ++this.clock });
  }

  text(path: string): string | undefined {
    return this.files.get(path)?.text;
  }

  paths(): string[] {
    return [...this.files.keys()].sort();
  }

  private async step(op: FileOp, path: string): Promise<void> {
    this.log.push(`${op} ${path}`);
    // Yield, as a real round trip to the native side would.
    await Promise.resolve();
    const failure = this.failures.find((f) => f.op === op && f.remaining > 0 && f.matches(path));
    if (failure) {
      failure.remaining--;
      throw failure.error;
    }
  }

  private missing(path: string): Error {
    return new Error(`No such file or directory: ${path}`);
  }

  async grant(path: string): Promise<void> {
    await this.step("grant", path);
  }

  async readText(path: string): Promise<string> {
    await this.step("readText", path);
    const f = this.files.get(path);
    if (!f) throw this.missing(path);
    return f.text;
  }

  /** Answers the written file's change token, as the native write does. */
  async writeText(path: string, text: string): Promise<{ change: string } | void> {
    await this.step("writeText", path);
    this.put(path, text);
    return { change: this.changeOf(path) };
  }

  /** Applies a patch as the native side does, only to the file its token names. */
  async patchText(path: string, base: string, patch: TextPatch): Promise<{ change: string }> {
    await this.step("patchText", path);
    const f = this.files.get(path);
    const text = f && this.changeOf(path) === base ? applyPatch(f.text, patch) : null;
    if (text === null) throw new Error(`the file is not the one the patch was made for: ${path}`);
    this.put(path, text);
    return { change: this.changeOf(path) };
  }

  private changeOf(path: string): string {
    const f = this.files.get(path)!;
    return `${f.mtimeMs}:${f.text.length}`;
  }

  async exists(path: string): Promise<boolean> {
    await this.step("exists", path);
    return this.files.has(path);
  }

  async rename(from: string, to: string): Promise<void> {
    await this.step("rename", from);
    const f = this.files.get(from);
    if (!f) throw this.missing(from);
    this.files.delete(from);
    this.files.set(to, f);
  }

  async remove(path: string): Promise<void> {
    await this.step("remove", path);
    if (!this.files.delete(path)) throw this.missing(path);
  }

  async copy(from: string, to: string): Promise<void> {
    await this.step("copy", from);
    const f = this.files.get(from);
    if (!f) throw this.missing(from);
    this.put(to, f.text);
  }

  async stat(path: string): Promise<FileMeta> {
    await this.step("stat", path);
    const f = this.files.get(path);
    if (!f) throw this.missing(path);
    return { mtimeMs: f.mtimeMs, size: f.text.length, change: this.changeOf(path) };
  }
}
