// The idle-time integrity scan: while the user is not busy, every stored
// document other than the shown one is read and put through the same
// round-trip test that guards the editor's writes. Documents that would not
// read back correctly are marked as suspects in the document list, so the
// user can restore their previous version before anything builds on them.
// It runs once per page life: a scan that reaches its end is not repeated;
// one that was interrupted goes on with the documents it had not judged.
import { whenIdle } from "../base/idle";
import type { IntegrityVerdict } from "./integrity";
import { scopedLog } from "../base/logger";
// Its lines carry their scope in their own texts.
const rawLog = scopedLog(null);

export type IntegrityVerifier = (text: string) => Promise<IntegrityVerdict> | IntegrityVerdict;

export interface IntegritySuspect {
  id: string;
  detail: string;
}

/** What one run found, with the results of the runs before it. */
export interface IntegrityScanReport {
  /** The run was stopped or superseded before it had checked every listed document. */
  stopped: boolean;
  /** Documents given a verdict so far (healthy or suspect). */
  verified: number;
  /** Documents whose text could not be read or whose check failed. */
  unverified: number;
  /** Documents this run listed but did not reach. */
  remaining: number;
  /** Every suspect found so far. */
  suspects: readonly IntegritySuspect[];
  /** Suspects this run found. */
  newSuspects: number;
}

export type IntegrityScanReporter = (report: IntegrityScanReport) => void;

export interface IntegrityScanDeps {
  /** The ids of the stored documents. */
  listDocumentIds(): Promise<readonly string[]>;
  /** A document's stored text; null when it has none to read. */
  readContent(id: string): Promise<string | null>;
  /** Shows a document as a suspect (its mark in the document list). */
  markSuspect(id: string, detail: string): void;
  now?(): number;
  /** Runs a task when the page is idle; answers a cancel function. */
  whenIdle?(task: () => void): () => void;
  /** Where the user's pointer, key and wheel input is watched. */
  inputTarget?: EventTarget | null;
}

const IDLE_TIMEOUT_MS = 3000;
const IDLE_FALLBACK_MS = 300;
/** Input this recent holds the scan back. */
const QUIET_MS = 1500;
/** Input holds the scan back for at most this long after it began waiting. */
const MAX_BACKOFF_MS = 8000;
/** The pause after each verified document, which leaves the page to the user. */
const PAUSE_MS = 50;
const INPUT_EVENTS = ["pointerdown", "keydown", "wheel"] as const;

const PREFIX = "[integrityScanScheduler]";

export function createIntegrityScanScheduler(deps: IntegrityScanDeps) {
  const now = deps.now ?? Date.now;
  const idle = deps.whenIdle ?? ((task: () => void) => whenIdle(task, IDLE_TIMEOUT_MS, IDLE_FALLBACK_MS));
  const target = deps.inputTarget !== undefined ? deps.inputTarget : typeof window === "undefined" ? null : window;

  // Results over every run of this page.
  const judged = new Set<string>();
  const unverified = new Set<string>();
  const suspects = new Map<string, string>();
  let attempts = 0;
  let complete = false;

  let run = 0;
  let lastInput = -Infinity;
  let listening = false;
  let cancelWait: (() => void) | null = null;

  const onInput = () => {
    lastInput = now();
  };
  const listenerOptions: AddEventListenerOptions = { capture: true, passive: true };

  function listen(on: boolean): void {
    if (!target || listening === on) return;
    listening = on;
    for (const name of INPUT_EVENTS) {
      if (on) target.addEventListener(name, onInput, listenerOptions);
      else target.removeEventListener(name, onInput, listenerOptions);
    }
  }

  /** Waits for `arm` to call back; a stop or a newer start ends the wait early. */
  function wait(arm: (done: () => void) => () => void): Promise<void> {
    return new Promise((resolve) => {
      const finish = () => {
        cancelWait = null;
        resolve();
      };
      const cancel = arm(finish);
      cancelWait = () => {
        cancel();
        finish();
      };
    });
  }

  const sleep = (ms: number) =>
    wait((done) => {
      const timer = setTimeout(done, ms);
      return () => clearTimeout(timer);
    });

  function interrupt(): void {
    run++;
    cancelWait?.();
  }

  /** Waits for an idle moment, then for a pause in the user's input (not longer than the back-off allows). */
  async function waitForQuiet(current: () => boolean): Promise<void> {
    const began = now();
    await wait((done) => idle(done));
    while (current()) {
      const sinceInput = now() - lastInput;
      if (sinceInput >= QUIET_MS || now() - began >= MAX_BACKOFF_MS) return;
      await sleep(QUIET_MS - sinceInput);
    }
  }

  /** One document: a verdict, or null when it could not be checked. */
  async function check(id: string, verifier: IntegrityVerifier): Promise<IntegrityVerdict | null> {
    try {
      const text = await deps.readContent(id);
      if (text === null) return null;
      const verdict = await verifier(text);
      return verdict && typeof verdict.corrupt === "boolean" ? verdict : null;
    } catch {
      return null;
    }
  }

  async function scan(
    mine: number,
    verifier: IntegrityVerifier,
    shownId: () => string | null,
    report: IntegrityScanReporter,
  ): Promise<void> {
    const current = () => run === mine;
    await waitForQuiet(current);
    if (!current()) return;
    const listed = await deps.listDocumentIds();
    const shown = shownId();
    const ids = listed.filter((id) => id !== shown && !judged.has(id));
    if (!current()) return;
    attempts++;
    let found = 0;
    let done = 0;
    for (const id of ids) {
      const verdict = await check(id, verifier);
      // A check that ends after a stop counts for nothing: the session behind the verifier may be gone.
      if (!current()) break;
      done++;
      if (verdict === null) {
        unverified.add(id);
        continue;
      }
      judged.add(id);
      unverified.delete(id);
      if (verdict.corrupt) {
        if (!suspects.has(id)) found++;
        suspects.set(id, verdict.detail);
        deps.markSuspect(id, verdict.detail);
      }
      await sleep(PAUSE_MS);
      if (!current()) break;
    }
    const stopped = done < ids.length;
    if (!stopped) {
      complete = true;
      listen(false);
    }
    report({
      stopped,
      verified: judged.size,
      unverified: unverified.size,
      remaining: ids.length - done,
      suspects: [...suspects].map(([id, detail]) => ({ id, detail })),
      newSuspects: found,
    });
  }

  return {
    /**
     * Starts (or restarts) the scan; a scan already complete is not run again.
     * `shownId` answers the document the editor shows when the documents are
     * listed: that one is left to the editor's own checks.
     */
    start(verifier: IntegrityVerifier, shownId: () => string | null, report: IntegrityScanReporter): void {
      interrupt();
      if (complete) return;
      listen(true);
      const mine = run;
      void scan(mine, verifier, shownId, report).catch((error) => rawLog.error(PREFIX, "扫描失败", error));
    },
    /** Stops a running scan; it goes on from where it was at the next start. */
    stop(): void {
      interrupt();
      listen(false);
    },
    /** The results so far. */
    results() {
      return {
        complete,
        attempts,
        judged: [...judged],
        unverified: [...unverified],
        suspects: [...suspects].map(([id, detail]) => ({ id, detail })),
      };
    },
  };
}

export type IntegrityScanScheduler = ReturnType<typeof createIntegrityScanScheduler>;

export interface IntegrityScanOutput {
  level: "error" | "warn" | "info";
  line: string;
  /** The number of suspects for the warning toast; null when there is none to show. */
  toastCount: number | null;
}

/** The log line of a report, and whether the user is told of new suspects. */
export function describeIntegrityScan(report: IntegrityScanReport): IntegrityScanOutput {
  const { stopped, verified, unverified, remaining, suspects, newSuspects } = report;
  if (suspects.length > 0) {
    return {
      level: "error",
      line: `存量文档完整性扫描：${suspects.length} 篇内容无法被正确读回${stopped ? "（扫描未完成，后续文档尚未检查）" : ""}`,
      toastCount: newSuspects > 0 ? suspects.length : null,
    };
  }
  if (stopped) {
    return {
      level: "warn",
      line: `存量文档完整性扫描未完成（被打断）：已校验 ${verified} 篇未见异常，另有 ${remaining} 篇**尚未检查**。内容健康与否未知。`,
      toastCount: null,
    };
  }
  if (verified === 0 && unverified > 0) {
    return {
      level: "warn",
      line: `存量文档完整性扫描未能完成：${unverified} 篇未能校验、0 篇成功。内容健康与否**未知**`,
      toastCount: null,
    };
  }
  if (verified === 0) return { level: "info", line: "存量文档完整性扫描：没有可校验的文档", toastCount: null };
  return {
    level: "info",
    line: `存量文档完整性扫描完成：${verified} 篇全部健康${unverified > 0 ? `（另有 ${unverified} 篇未能校验）` : ""}`,
    toastCount: null,
  };
}

/** A reporter that logs each report and tells the user of new suspects through `toast`. */
export function integrityScanReporter(toast: (count: number) => void): IntegrityScanReporter {
  return (report) => {
    const out = describeIntegrityScan(report);
    rawLog[out.level](PREFIX, out.line);
    if (out.toastCount !== null) toast(out.toastCount);
  };
}
