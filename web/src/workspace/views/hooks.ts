// Hooks through which the workspace views follow the window's workspace.
import { useSyncExternalStore } from "react";
import type { Observable } from "../../base/observable";
import { preferencesPort, type PreferenceRecord } from "../../ports/preferences";
import { recents, store } from "../wiring";
import type { WorkspaceState } from "../store";

export function useWorkspaceStore(): WorkspaceState {
  return useSyncExternalStore(store.subscribeWorkspace, store.getWorkspaceState, store.getWorkspaceState);
}

export function useRecentWorkspaces() {
  return useSyncExternalStore(
    recents.subscribeRecentWorkspaces,
    recents.getRecentWorkspaces,
    recents.getRecentWorkspaces,
  );
}

export function useObservable<T>(observable: Pick<Observable<T>, "get" | "subscribe">): T {
  return useSyncExternalStore(observable.subscribe, observable.get, observable.get);
}

/** One preference, following changes made in this or another window. */
export function usePreference<K extends keyof PreferenceRecord>(key: K): PreferenceRecord[K] {
  const port = preferencesPort();
  return useSyncExternalStore(
    (listener) => port.watchPreferences(() => listener()),
    () => port.getPreference(key),
    () => port.getPreference(key),
  );
}

/** Whether a modal dialog of the page is on screen. */
export function isDialogOpen(): boolean {
  if (typeof document === "undefined") return false;
  return Array.from(document.querySelectorAll<HTMLElement>(".ant-modal-wrap, [role='dialog']")).some(
    (el) => el.style.display !== "none" && el.getClientRects().length > 0,
  );
}
