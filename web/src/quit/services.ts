// The window's quit services: leave hooks, after-quit cleanups, the quit
// request and the close request, one attempt at a time. A quit asked for
// while an attempt runs starts right after it (only the latest is kept); a
// close asked for meanwhile is refused.
import type { CloseChoice, LeaveGuards, RequestQuitOptions } from "../ports/quit";
import { scopedLog } from "../base/logger";
const log = scopedLog("quit");

export interface QuitServicesDeps {
  guards: LeaveGuards;
  quitApp(): Promise<void>;
  hasOtherEditorWindows(): Promise<boolean>;
  hideWindow(): Promise<void>;
  destroyWindow(): Promise<void>;
}

type Hook = () => Promise<void> | void;

export function createQuitServices(deps: QuitServicesDeps) {
  const hooks: Hook[] = [];
  const cleanups = new Set<{ run: Hook; onlyOnFailure: boolean }>();
  let busy = false;
  let deferred: { options: RequestQuitOptions } | null = null;
  let closeChoiceProvider: (() => Promise<CloseChoice>) | null = null;
  let otherWindowsHandler: (() => Promise<boolean>) | null = null;

  function addBeforeLeaveHook(hook: Hook): () => void {
    hooks.push(hook);
    return () => {
      const at = hooks.indexOf(hook);
      if (at >= 0) hooks.splice(at, 1);
    };
  }

  async function runBeforeLeaveHooks(): Promise<void> {
    for (const hook of [...hooks]) {
      try {
        await hook();
      } catch (e) {
        log.warn("离开前钩子失败（已忽略）:", e);
      }
    }
  }

  function registerAfterQuitCleanup(run: Hook, options: { onlyOnFailure?: boolean } = {}): () => void {
    const entry = { run, onlyOnFailure: options.onlyOnFailure === true };
    cleanups.add(entry);
    return () => void cleanups.delete(entry);
  }

  async function runCleanups(ended: boolean): Promise<void> {
    for (const entry of [...cleanups]) {
      cleanups.delete(entry);
      if (entry.onlyOnFailure && ended) continue;
      try {
        await entry.run();
      } catch (e) {
        log.warn("退出后清理失败:", e);
      }
    }
  }

  async function finishAttempt(ended: boolean): Promise<void> {
    await runCleanups(ended);
    busy = false;
    const next = deferred;
    deferred = null;
    if (next) void requestQuit(next.options);
  }

  async function requestQuit(options: RequestQuitOptions = {}): Promise<void> {
    if (busy) {
      deferred = { options };
      return;
    }
    busy = true;
    let ended = false;
    try {
      await runBeforeLeaveHooks();
      if (await deps.guards.consult()) {
        if (options.exitAction) await options.exitAction();
        else await deps.quitApp();
        ended = true;
      }
    } catch (e) {
      log.warn("退出未完成:", e);
    } finally {
      await finishAttempt(ended);
    }
  }

  async function choose(): Promise<CloseChoice> {
    if (!closeChoiceProvider) return "quit";
    try {
      return await closeChoiceProvider();
    } catch {
      return "quit";
    }
  }

  /** The window's close button: another window remains, or this is the last one. */
  async function handleCloseRequest(): Promise<void> {
    if (busy) return;
    busy = true;
    let closed = false;
    try {
      if (await deps.hasOtherEditorWindows()) {
        await runBeforeLeaveHooks();
        const may = otherWindowsHandler ? await otherWindowsHandler().catch(() => false) : true;
        if (may) {
          await deps.destroyWindow();
          closed = true;
        }
        return;
      }
      let choice = await choose();
      if (choice === "quit") {
        await runBeforeLeaveHooks();
        if (!(await deps.guards.consult())) choice = "cancel";
      }
      if (choice === "minimize") {
        await deps.hideWindow();
      } else if (choice === "quit") {
        // The last window: the program ends with it.
        await deps.destroyWindow();
        closed = true;
      }
    } catch (e) {
      log.warn("关闭窗口未完成:", e);
    } finally {
      await finishAttempt(closed);
    }
  }

  return {
    addBeforeLeaveHook,
    runBeforeLeaveHooks,
    registerAfterQuitCleanup,
    requestQuit,
    handleCloseRequest,
    isBusy: () => busy,
    /** A round another window ran has ended and this window goes on: its cleanups run now. */
    async roundEnded(): Promise<void> {
      if (!busy) await runCleanups(false);
    },
    setCloseChoiceProvider(provider: () => Promise<CloseChoice>): () => void {
      closeChoiceProvider = provider;
      return () => {
        if (closeChoiceProvider === provider) closeChoiceProvider = null;
      };
    },
    setOtherWindowsCloseHandler(handler: () => Promise<boolean>): () => void {
      otherWindowsHandler = handler;
      return () => {
        if (otherWindowsHandler === handler) otherWindowsHandler = null;
      };
    },
  };
}

export type QuitServices = ReturnType<typeof createQuitServices>;
