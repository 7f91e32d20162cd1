// What the shell uses of quit coordination. The leave-guard registry is
// complete here: the action runner installs its guard before the quit flow's
// module has loaded.
import { createPort } from "./port";

export type LeaveGuard = () => Promise<boolean> | boolean;

export interface LeaveGuards {
  addGuard(guard: LeaveGuard, options?: { active?: () => boolean }): () => void;
  /** True when every active guard allows leaving; one consultation at a time. */
  consult(): Promise<boolean>;
}

export function createLeaveGuards(): LeaveGuards {
  const guards: Array<{ guard: LeaveGuard; active?: () => boolean }> = [];
  let consulting = false;
  return {
    addGuard(guard, options = {}) {
      const entry = { guard, active: options.active };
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
        for (const { guard, active } of [...guards]) {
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

export interface QuitPort {
  leaveGuards: LeaveGuards;
  requestQuit(options?: unknown): Promise<void>;
  addBeforeLeaveHook(hook: () => Promise<void> | void): () => void;
  /** Runs every before-leave hook (the editor's last save, for one). */
  runBeforeLeaveHooks(): Promise<void>;
}

export const quitPort = createPort<QuitPort>("quit", {
  leaveGuards: createLeaveGuards(),
  requestQuit: async () => undefined,
  addBeforeLeaveHook: () => () => undefined,
  runBeforeLeaveHooks: async () => undefined,
});
