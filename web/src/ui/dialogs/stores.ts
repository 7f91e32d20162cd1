// Open stores of the two shell dialogs, settings and About.
import { useSyncExternalStore } from "react";

function createNotifier() {
  const listeners = new Set<() => void>();
  return {
    notify: () => {
      for (const l of [...listeners]) l();
    },
    subscribe(listener: () => void) {
      const entry = () => listener();
      listeners.add(entry);
      return () => listeners.delete(entry);
    },
  };
}

const settings = { open: false, tab: "ai" };
const settingsNotifier = createNotifier();

export function openSettings(tab?: string): void {
  settings.open = true;
  if (typeof tab === "string" && tab !== "") settings.tab = tab;
  settingsNotifier.notify();
}

export function closeSettings(): void {
  settings.open = false;
  settingsNotifier.notify();
}

export function setSettingsTab(tab: string): void {
  settings.tab = tab;
  settingsNotifier.notify();
}

export const isSettingsOpen = () => settings.open;
export const getSettingsTab = () => settings.tab;
export const subscribeSettings = settingsNotifier.subscribe;
export const useSettingsOpen = () => useSyncExternalStore(subscribeSettings, isSettingsOpen, isSettingsOpen);
export const useSettingsTab = () => useSyncExternalStore(subscribeSettings, getSettingsTab, getSettingsTab);

let aboutOpen = false;
const aboutNotifier = createNotifier();

export function openAbout(): void {
  aboutOpen = true;
  aboutNotifier.notify();
}

export function closeAbout(): void {
  aboutOpen = false;
  aboutNotifier.notify();
}

export const isAboutOpen = () => aboutOpen;
export const subscribeAbout = aboutNotifier.subscribe;
export const useAboutOpen = () => useSyncExternalStore(subscribeAbout, isAboutOpen, isAboutOpen);
