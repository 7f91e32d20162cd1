// Puts the preference record and the page storage behind the shell's
// preferences port. Operations other modules installed stay in place.
import { preferencesPort, type PreferencesPort } from "../ports/preferences";
import { startStateSync } from "../state/stateSync";
import { pageStorage } from "./pageStorage";
import * as prefs from "./preferences";

export function installPreferencesPort(): () => void {
  const mine: Partial<PreferencesPort> = {
    pageStorageReady: () => pageStorage.ready(),
    startStateSync,
    loadPreferences: prefs.loadPreferences,
    getPreference: ((key: string) => prefs.getPreference(key)) as PreferencesPort["getPreference"],
    setPreference: ((key: string, value: unknown) => {
      prefs.setPreference(key, value);
    }) as PreferencesPort["setPreference"],
    updatePreferencesDebounced: (changes) => prefs.updatePreferencesDebounced(changes as prefs.PreferencePatch),
    subscribePreferences: (listener) => prefs.subscribePreferences(listener as unknown as prefs.PreferenceListener),
    watchPreferences: (listener) => prefs.watchPreferences(listener as unknown as prefs.PreferenceListener),
    toggleWritingAidFlag: prefs.toggleWritingAidFlag,
  };
  return preferencesPort.install({ ...preferencesPort(), ...mine });
}
