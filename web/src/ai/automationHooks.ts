// A page driven by WebDriver (and only such a page) gets `window.__ravloAi`,
// which opens the settings dialog on a given tab as the frame's menu does,
// without the menu gestures that lead there.
import { openSettings } from "../ui/dialogs/stores";

export interface AiAutomationHooks {
  openSettings(tab?: string): void;
}

declare global {
  interface Window {
    __ravloAi?: AiAutomationHooks;
  }
}

export function installAiAutomationHooks(): void {
  if (typeof window === "undefined" || typeof navigator === "undefined" || navigator.webdriver !== true) return;
  window.__ravloAi = { openSettings: (tab) => openSettings(tab) };
}
