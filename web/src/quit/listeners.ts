// The native quit events a window listens for, from boot on: the payloads
// come from outside the page, so only lists of texts are taken as ids and
// only "save" and "discard" as a choice.
import type { ExecuteResult, SettleResult } from "./flow";
import { scopedLog } from "../base/logger";
const log = scopedLog("quit");

export interface QuitListenerDeps {
  listen(event: string, handler: (e: { payload: unknown }) => void): Promise<unknown>;
  requestQuit(): Promise<void>;
  handleCloseRequest(): Promise<void>;
  settleLocal(holdPause: boolean): Promise<SettleResult>;
  executeLocal(choice: "save" | "discard", ids: string[], holdPause: boolean): Promise<ExecuteResult>;
  abort(resolved: string[]): void;
  ackSettle(ok: boolean, draftIds: string[], openIds: string[]): Promise<void>;
  ackExecute(ok: boolean, failedIds: string[], keptIds: string[], changed: boolean): Promise<void>;
}

export const isTextList = (v: unknown): v is string[] => Array.isArray(v) && v.every((x) => typeof x === "string");

/** The list under `key`: missing counts as empty, anything but a list of texts as unusable (null). */
export function idsOf(payload: unknown, key: string): string[] | null {
  if (payload === null || payload === undefined) return [];
  if (typeof payload !== "object") return null;
  const value = (payload as Record<string, unknown>)[key];
  if (value === undefined || value === null) return [];
  return isTextList(value) ? [...value] : null;
}

export function choiceOf(payload: unknown): "save" | "discard" | null {
  const choice = payload && typeof payload === "object" ? (payload as { choice?: unknown }).choice : undefined;
  return choice === "save" || choice === "discard" ? choice : null;
}

export const QUIT_EVENTS = {
  requested: "app-quit-requested",
  settle: "app-quit-settle",
  execute: "app-quit-execute",
  abort: "app-quit-abort",
  closeRequested: "window-close-requested",
} as const;

export async function registerQuitListeners(deps: QuitListenerDeps): Promise<void> {
  const answerSettle = async () => {
    let result: SettleResult = { ok: false, draftIds: [], openIds: [] };
    try {
      result = await deps.settleLocal(true);
    } catch (e) {
      log.warn("本窗口结算失败:", e);
    }
    await deps.ackSettle(result.ok, result.draftIds, result.openIds);
  };
  const answerExecute = async (payload: unknown) => {
    const choice = choiceOf(payload);
    const ids = idsOf(payload, "ids");
    let result: ExecuteResult = { ok: false, failedIds: [], keptIds: [], changed: false };
    if (choice !== null && ids !== null) {
      try {
        result = await deps.executeLocal(choice, ids, true);
      } catch (e) {
        log.warn("本窗口执行退出选择失败:", e);
        result = { ok: false, failedIds: ids, keptIds: [], changed: false };
      }
    }
    await deps.ackExecute(result.ok, result.failedIds, result.keptIds, result.changed);
  };
  // Registered in this order, each before the page collects its queued
  // files: from then on the native side hands this window its close requests.
  await Promise.all([
    deps.listen(QUIT_EVENTS.requested, () => void deps.requestQuit()),
    deps.listen(QUIT_EVENTS.settle, () => void answerSettle()),
    deps.listen(QUIT_EVENTS.execute, (e) => void answerExecute(e.payload)),
    deps.listen(QUIT_EVENTS.abort, (e) => deps.abort(idsOf(e.payload, "resolved") ?? [])),
    deps.listen(QUIT_EVENTS.closeRequested, () => void deps.handleCloseRequest()),
  ]);
}
