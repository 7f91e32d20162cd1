// The page's own refresh, the only way this window reloads: refused while an
// action writes to disk, and only after every draft is safely in the native
// recovery file; the draft-mirror notice when that fails.

export interface DraftMirrorDeps {
  flush(): Promise<boolean>;
  /** Shows the draft-mirror notice; with `retry`, its action runs the recovery. */
  notify(retry: (() => Promise<void>) | null): void;
  recover(): Promise<boolean>;
  recovered(): void;
}

/** Flushes the draft mirror; on failure shows the notice (with a retry when asked) and answers false. */
export async function flushOrNotify(deps: DraftMirrorDeps, withRetry: boolean): Promise<boolean> {
  let ok = false;
  try {
    ok = await deps.flush();
  } catch {
    ok = false;
  }
  if (!ok) deps.notify(withRetry ? () => retryRecovery(deps) : null);
  return ok;
}

/** Re-runs the mirror recovery; failure shows the notice again with the same retry. */
export async function retryRecovery(deps: DraftMirrorDeps): Promise<void> {
  let ok = false;
  try {
    ok = await deps.recover();
  } catch {
    ok = false;
  }
  if (ok) deps.recovered();
  else deps.notify(() => retryRecovery(deps));
}

export interface PageRefreshDeps {
  /** The leave guards: false while an action writes to disk (the guard tells the user). */
  mayLeave(): Promise<boolean>;
  runBeforeLeaveHooks(): Promise<void>;
  flushOrNotify(): Promise<boolean>;
  reload(): void;
}

/** One refresh at a time; answers whether the page was reloaded. */
export function createPageRefresh(deps: () => PageRefreshDeps): () => Promise<boolean> {
  let running = false;
  return async () => {
    if (running) return false;
    running = true;
    try {
      const d = deps();
      if (!(await d.mayLeave())) return false;
      await d.runBeforeLeaveHooks();
      if (!(await d.flushOrNotify())) return false;
      d.reload();
      return true;
    } catch {
      return false;
    } finally {
      running = false;
    }
  };
}
