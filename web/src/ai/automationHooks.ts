// Until the selection toolbar, the slash menu and the context menu offer
// the assistant's entries and the frame's menus open the settings, a page
// driven by WebDriver (and only such a page) gets `window.__ravloAi`, which
// does what those entries will do through the AI port.
import { openSettings } from "../shell/dialogs/stores";
import { aiPort } from "../ports/ai";

export interface AiAutomationHooks {
  openSettings(tab?: string): void;
  openPicker(): void;
  runAction(actionId: string): void;
}

declare global {
  interface Window {
    __ravloAi?: AiAutomationHooks;
  }
}

export function installAiAutomationHooks(): void {
  if (typeof window === "undefined" || typeof navigator === "undefined" || navigator.webdriver !== true) return;
  window.__ravloAi = {
    openSettings: (tab) => openSettings(tab),
    openPicker: () => aiPort().openAiActionPicker(),
    runAction: (actionId) => aiPort().runAiAction(actionId),
  };
}
