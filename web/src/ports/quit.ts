// What the shell uses of quit coordination. The leave-guard registry is
// complete here: the action runner installs its guard before the quit flow's
// module has loaded.
import type { ComponentType } from "react";
import type { CloseDisposition } from "./documents";
import { createPort } from "./port";

export type LeaveGuard = () => Promise<boolean> | boolean;

export interface LeaveGuardOptions {
  active?: () => boolean;
  /** Consulted after every other guard: the quit flow, which asks the user, comes after the quick refusals. */
  last?: boolean;
}

export interface LeaveGuards {
  addGuard(guard: LeaveGuard, options?: LeaveGuardOptions): () => void;
  /** True when every active guard allows leaving; one consultation at a time. */
  consult(): Promise<boolean>;
}

export function createLeaveGuards(): LeaveGuards {
  const guards: Array<{ guard: LeaveGuard; active?: () => boolean; last: boolean }> = [];
  let consulting = false;
  return {
    addGuard(guard, options = {}) {
      const entry = { guard, active: options.active, last: options.last === true };
      guards.push(entry);
      return () => {
        const at = guards.indexOf(entry);
        if (at >= 0) guards.splice(at, 1);
      };
    },
    async consult() {
      if (consulting) return false;
      consulting = true;
      try {
        const ordered = [...guards.filter((g) => !g.last), ...guards.filter((g) => g.last)];
        for (const { guard, active } of ordered) {
          try {
            if (active && !active()) continue;
            if (!(await guard())) return false;
          } catch {
            return false;
          }
        }
        return true;
      } finally {
        consulting = false;
      }
    },
  };
}

export interface RequestQuitOptions {
  /** Runs instead of ending the program once every guard allowed leaving (the update installer's). */
  exitAction?: () => Promise<void>;
}

/** What the quit flow needs of the window's document session while the window's frame is mounted. */
export interface WindowQuitSession {
  waitForDocumentActions(): Promise<void>;
  /** Gives a document without a file its location through the save dialog; false when cancelled. */
  materializeDocument(id: string): Promise<boolean>;
  closeDocument(id: string, disposition?: CloseDisposition): Promise<void>;
}

export type CloseChoice = "minimize" | "quit" | "cancel";

export interface QuitPort {
  leaveGuards: LeaveGuards;
  requestQuit(options?: RequestQuitOptions): Promise<void>;
  addBeforeLeaveHook(hook: () => Promise<void> | void): () => void;
  /** Runs every before-leave hook (the editor's last save, for one). */
  runBeforeLeaveHooks(): Promise<void>;
  /** Runs once when the current quit or close attempt ends; `onlyOnFailure` when the program or window stayed. */
  registerAfterQuitCleanup(run: () => void | Promise<void>, options?: { onlyOnFailure?: boolean }): () => void;
  /** Answers how the last window closes; without one the window quits. */
  setCloseChoiceProvider(provider: () => Promise<CloseChoice>): () => void;
  /** Answers whether this window may close while other editor windows remain. */
  setOtherWindowsCloseHandler(handler: () => Promise<boolean>): () => void;
  /** The frame hands its document session over while it is mounted; the answer takes it back. */
  attachWindowSession(session: WindowQuitSession): () => void;
  /** The close-ask and quit-unsaved dialogs; the frame mounts them once. */
  QuitDialogs: ComponentType | null;
}

export const quitPort = createPort<QuitPort>("quit", {
  leaveGuards: createLeaveGuards(),
  requestQuit: async () => undefined,
  addBeforeLeaveHook: () => () => undefined,
  runBeforeLeaveHooks: async () => undefined,
  registerAfterQuitCleanup: () => () => undefined,
  setCloseChoiceProvider: () => () => undefined,
  setOtherWindowsCloseHandler: () => () => undefined,
  attachWindowSession: () => () => undefined,
  QuitDialogs: null,
});
