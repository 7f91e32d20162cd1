// Until the application frame hosts them, the workspace and search tabs have
// no place in the window. A page driven by WebDriver (and only such a page)
// gets `window.__ravloWorkspaceAutomation`, which mounts them the way the
// frame will: the two registered left-panel tabs and the quick-open host.

export interface WorkspaceAutomationHooks {
  /** Mounts the tabs once; resolves when they are in place. */
  mount(): Promise<void>;
}

declare global {
  interface Window {
    __ravloWorkspaceAutomation?: WorkspaceAutomationHooks;
  }
}

export function installWorkspaceAutomationHooks(): void {
  if (typeof window === "undefined" || typeof navigator === "undefined" || navigator.webdriver !== true) return;
  let mounting: Promise<void> | null = null;
  window.__ravloWorkspaceAutomation = {
    mount() {
      mounting ??= import("./automationHost").then((m) => m.mountWorkspaceTabs());
      return mounting;
    },
  };
}
