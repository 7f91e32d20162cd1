// The two questions of closing and quitting, as small stores the dialogs
// render. A question asked while no dialog is mounted to show it cannot be
// answered by the user: the close question then fails (the caller quits,
// which still asks about unsaved work), and the unsaved-work question
// answers "cancel", so nothing is decided over the user's head.
import { createObservable } from "../base/observable";
import type { CloseChoice } from "../ports/quit";
import type { QuitChoice } from "./flow";

type CloseAction = "minimizeToTray" | "quit" | undefined;

export interface CloseAskState {
  open: boolean;
  remember: boolean;
}

export function createCloseAskController(prefs: { setPreference(action: "minimizeToTray" | "quit"): void }) {
  const state = createObservable<CloseAskState>({ open: false, remember: true });
  let pending: { promise: Promise<CloseChoice>; resolve(choice: CloseChoice): void } | null = null;
  let views = 0;

  function request(preference: CloseAction): Promise<CloseChoice> {
    if (preference === "minimizeToTray") return Promise.resolve("minimize");
    if (preference === "quit") return Promise.resolve("quit");
    if (pending) return pending.promise;
    if (views === 0) return Promise.reject(new Error("[quit] 没有可显示关闭询问的界面"));
    let resolve!: (choice: CloseChoice) => void;
    const promise = new Promise<CloseChoice>((r) => (resolve = r));
    pending = { promise, resolve };
    state.set({ open: true, remember: true });
    return promise;
  }

  function answer(choice: CloseChoice, remember = state.get().remember): void {
    if (!pending) return;
    if (remember && choice !== "cancel") prefs.setPreference(choice === "minimize" ? "minimizeToTray" : "quit");
    const { resolve } = pending;
    pending = null;
    state.set({ open: false, remember: true });
    resolve(choice);
  }

  return {
    state,
    request,
    answer,
    setRemember: (remember: boolean) => state.set((s) => ({ ...s, remember })),
    /** A dialog view mounted; the answer unmounts it (answering a pending question "cancel"). */
    attachView(): () => void {
      views += 1;
      return () => {
        views -= 1;
        if (views === 0) answer("cancel", false);
      };
    },
    dispose: () => answer("cancel", false),
  };
}

export interface DirtyAskItem {
  id: string;
  name: string;
  /** The document has no file yet. */
  unmaterialized: boolean;
  /** The label of another window that holds the document, or null for this one. */
  window?: string | null;
}

export function createDirtyAskController() {
  const state = createObservable<DirtyAskItem[] | null>(null);
  let resolveCurrent: ((choice: QuitChoice) => void) | null = null;
  let views = 0;

  function ask(items: DirtyAskItem[]): Promise<QuitChoice> {
    // One question at a time, and only where the user can see it.
    if (resolveCurrent || views === 0) return Promise.resolve("cancel");
    return new Promise<QuitChoice>((resolve) => {
      resolveCurrent = resolve;
      state.set(items);
    });
  }

  function answer(choice: QuitChoice): void {
    const resolve = resolveCurrent;
    resolveCurrent = null;
    state.set(null);
    resolve?.(choice);
  }

  return {
    state,
    ask,
    answer,
    attachView(): () => void {
      views += 1;
      return () => {
        views -= 1;
        if (views === 0) answer("cancel");
      };
    },
    dispose: () => answer("cancel"),
  };
}

export type CloseAskController = ReturnType<typeof createCloseAskController>;
export type DirtyAskController = ReturnType<typeof createDirtyAskController>;
