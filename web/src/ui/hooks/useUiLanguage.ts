import { useSyncExternalStore } from "react";
import { getLanguage, subscribeLanguage, type Language } from "../../i18n";

export function useUiLanguage(): Language {
  return useSyncExternalStore(subscribeLanguage, getLanguage, getLanguage);
}
