// What the shell uses of updates and telemetry.
import type { ComponentType } from "react";
import { createPort, notInstalled } from "./port";

export interface UpdatesPort {
  /** Starts the update runtime once per page and returns at once; never throws. */
  startUpdateRuntime(): void;
  useUpdateDialogOpen(): boolean;
  UpdateStatusButton: ComponentType | null;
  loadUpdateDialog(): Promise<{ UpdateDialog: ComponentType }>;
  loadAboutDialog(): Promise<{ AboutDialog: ComponentType }>;
}

export const updatesPort = createPort<UpdatesPort>("updates", {
  startUpdateRuntime: () => undefined,
  useUpdateDialogOpen: () => false,
  UpdateStatusButton: null,
  loadUpdateDialog: () => Promise.reject(notInstalled("updates", "UpdateDialog")),
  loadAboutDialog: () => Promise.reject(notInstalled("updates", "AboutDialog")),
});
