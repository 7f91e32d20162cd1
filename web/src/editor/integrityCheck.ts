// The page's side of the integrity worker: one worker, started at the first
// check and ended when idle, answering checks in the order they were asked.

import type { IntegrityVerdict } from "./integrity";
import type { CheckAnswer, CheckRequest } from "./integrityProtocol";
import { scopedLog } from "../base/logger";
const log = scopedLog("integrity");

type Factory = () => Worker;

const IDLE_MS = 20_000;
/** After this many failures in a row the checks stay on the page. */
const MAX_FAILURES = 3;

/** The worker could not answer (it failed to start or crashed): the check is made on the page instead. */
export class CheckWorkerUnavailable extends Error {}

const moduleFactory: Factory = () => new Worker(new URL("./integrityWorker.ts", import.meta.url), { type: "module" });

let factory: Factory | null = typeof Worker === "undefined" ? null : moduleFactory;
let worker: Worker | null = null;
let idleTimer: ReturnType<typeof setTimeout> | null = null;
let nextId = 1;
let failures = 0;
const waiting = new Map<number, { resolve: (v: IntegrityVerdict) => void; reject: (e: Error) => void }>();

/** Installs the worker factory (tests); null makes every check on the page. */
export function configureCheckWorker(next: Factory | null): void {
  stop();
  factory = next;
  failures = 0;
}

/** Whether checks can go to the worker. */
export function checkWorkerAvailable(): boolean {
  return factory !== null && failures < MAX_FAILURES;
}

function stop(): void {
  if (idleTimer !== null) clearTimeout(idleTimer);
  idleTimer = null;
  worker?.terminate();
  worker = null;
  const failed = [...waiting.values()];
  waiting.clear();
  for (const w of failed) w.reject(new CheckWorkerUnavailable("integrity worker stopped"));
}

function started(): Worker {
  if (worker) return worker;
  const next = factory!();
  next.onmessage = (event: MessageEvent<CheckAnswer>) => {
    const answer = event.data;
    const w = waiting.get(answer.id);
    if (!w) return;
    waiting.delete(answer.id);
    failures = 0;
    w.resolve(answer.verdict);
    if (waiting.size === 0) idleSoon();
  };
  next.onerror = (event) => {
    event.preventDefault?.();
    failures++;
    log.warn("校验 Worker 出错，改在页面上校验:", event.message);
    stop();
  };
  worker = next;
  return next;
}

function idleSoon(): void {
  if (idleTimer !== null) clearTimeout(idleTimer);
  idleTimer = setTimeout(() => {
    idleTimer = null;
    if (waiting.size === 0) stop();
  }, IDLE_MS);
}

/** The worker's verdict; rejects with `CheckWorkerUnavailable` when it cannot answer. */
export function verifyInWorker(request: Omit<CheckRequest, "id">): Promise<IntegrityVerdict> {
  if (!checkWorkerAvailable()) return Promise.reject(new CheckWorkerUnavailable("no integrity worker"));
  if (idleTimer !== null) clearTimeout(idleTimer);
  idleTimer = null;
  return new Promise((resolve, reject) => {
    const id = nextId++;
    waiting.set(id, { resolve, reject });
    try {
      started().postMessage({ ...request, id });
    } catch (error) {
      waiting.delete(id);
      failures++;
      stop();
      reject(new CheckWorkerUnavailable(error instanceof Error ? error.message : String(error)));
    }
  });
}
