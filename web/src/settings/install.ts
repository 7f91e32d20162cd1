// Offers the settings dialog's module to the dialog host through the
// preferences port; the module itself loads on first opening or when idle.
import { preferencesPort } from "../ports/preferences";

export function installSettingsPort(): () => void {
  return preferencesPort.install({ ...preferencesPort(), loadSettingsPanel: () => import("./SettingsPanel") });
}
