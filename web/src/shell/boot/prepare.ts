// The boot preparation, loaded on demand by the boot run: the boot timing and
// the open-file inbox, started together.
import { fetchBootTiming, type BootTiming } from "../../bridge/commands";
import { drainOpenFileInbox, startDesktopOpenFileInbox } from "./openFileInbox";

export interface BootPreparation {
  openPaths: string[];
  timing: BootTiming | null;
}

export async function prepareDesktopBoot(): Promise<BootPreparation> {
  const [timing] = await Promise.all([fetchBootTiming(), startDesktopOpenFileInbox()]);
  return { openPaths: drainOpenFileInbox(), timing };
}
