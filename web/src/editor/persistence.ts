// The two pure pieces every write goes through: the persistence gate, which
// refuses content that would not read back and rolls a damaged store back,
// and the write pipeline shared by autosave, explicit save and leaving.
import { DiskChangedError } from "../documents/fileRepository";
import type { IntegrityVerdict } from "./integrity";
import { scopedLog } from "../base/logger";
const log = scopedLog("PersistGate");

export type GateVerifier = (content: string) => Promise<IntegrityVerdict | undefined>;

export interface GateDeps {
  isCurrent(docId: string, generation: number): boolean;
  /** Whether a write with this token may still happen (not discarded, superseded or suspended). */
  tokenCurrent(docId: string, token: number): boolean;
  isSuspended(docId: string): boolean;
  getPreviousContent(docId: string): Promise<string | null>;
  restorePreviousContent(docId: string): Promise<boolean>;
  /** The gate found stored content damaged while the document is shown: block it. */
  block(docId: string, original: string, rolledBack: boolean): void;
  /** Unverifiable content, once per shown document. */
  warnUnverifiable(docId: string): void;
  sealDocument(docId: string): void;
  timeVerify<T>(body: () => Promise<T>): Promise<T>;
}

/** The verifier's verdict of a content; undefined when it could not answer. */
export async function gateVerdict(
  deps: Pick<GateDeps, "timeVerify">,
  content: string,
  verifier: GateVerifier,
): Promise<IntegrityVerdict | undefined> {
  try {
    return await deps.timeVerify(() => verifier(content));
  } catch (error) {
    log.error("校验器抛出:", error);
    return undefined;
  }
}

/**
 * What the gate does with a verdict: pass (true), or refuse (false), rolling
 * a damaged store back and blocking writing when the content is corrupt.
 */
export async function settleVerdict(
  deps: GateDeps,
  docId: string,
  generation: number,
  content: string,
  verdict: IntegrityVerdict | undefined,
  token?: number,
): Promise<boolean> {
  if (!verdict) {
    log.error("持久化闸门未能完成校验（内容是否安全未知，已放行但需排查校验器自身）");
    if (deps.isCurrent(docId, generation)) deps.warnUnverifiable(docId);
    return true;
  }
  if (!verdict.corrupt) return true;
  log.error(`持久化闸门判定内容损坏（${verdict.detail}），尝试回滚到上一版并暂停写入`);
  if ((token !== undefined && !deps.tokenCurrent(docId, token)) || deps.isSuspended(docId)) return false;
  let original = content;
  let restored = false;
  try {
    const previous = await deps.getPreviousContent(docId);
    if (previous !== null && (await deps.restorePreviousContent(docId))) {
      restored = true;
      original = previous;
    }
  } catch (error) {
    log.error("回滚到上一版抛出异常", error);
  }
  if (deps.isCurrent(docId, generation)) deps.block(docId, original, restored);
  else deps.sealDocument(docId);
  return false;
}

/** Pass (true) or refuse (false) a content; a corrupt one rolls the store back and blocks writing. */
export async function persistGate(
  deps: GateDeps,
  docId: string,
  generation: number,
  content: string,
  verifier: GateVerifier | null,
  token?: number,
): Promise<boolean> {
  if (!verifier) {
    log.warn("持久化校验跳过：编辑器实例不可用");
    return true;
  }
  return settleVerdict(deps, docId, generation, content, await gateVerdict(deps, content, verifier), token);
}

export type WriteOutcome<R> =
  | { kind: "nothing-to-write" }
  | { kind: "conflict-hold" }
  | { kind: "verify-failed" }
  | { kind: "write-error"; error: unknown }
  | { kind: "written"; savedContent: string; result: R };

export interface WriteRequest<R> {
  md: string;
  lastPersisted: string;
  force: boolean;
  /** True holds the write (the file changed outside or cannot be read). */
  conflictGate: (() => Promise<boolean>) | null;
  injectDates: (md: string) => string;
  preWriteVerify: ((text: string) => Promise<boolean>) | null;
  write: (text: string) => Promise<R>;
}

export async function runWritePipeline<R>(request: WriteRequest<R>): Promise<WriteOutcome<R>> {
  if (!request.force && request.md === request.lastPersisted) return { kind: "nothing-to-write" };
  if (request.conflictGate && (await request.conflictGate())) return { kind: "conflict-hold" };
  let text: string;
  try {
    text = request.injectDates(request.md);
  } catch (error) {
    return { kind: "write-error", error };
  }
  if (request.preWriteVerify && !(await request.preWriteVerify(text))) return { kind: "verify-failed" };
  // A file changed after the conflict check is checked again: an outside
  // change holds the write as the first check would have; otherwise the
  // write is tried once more against what the new check read.
  for (let attempt = 0; ; attempt++) {
    try {
      const result = await request.write(text);
      return { kind: "written", savedContent: text, result };
    } catch (error) {
      if (!(error instanceof DiskChangedError) || !request.conflictGate || attempt > 0)
        return { kind: "write-error", error };
      if (await request.conflictGate()) return { kind: "conflict-hold" };
    }
  }
}
