// Configuration for content mounted in a root of its own (the diagram and
// formula edit panels): the page's locale and interface theme, with the UI
// library's pop-ups above the edit panel.
import { App, ConfigProvider } from "antd";
import { useSyncExternalStore, type ReactNode } from "react";
import { getAntdLocale } from "../../i18n";
import { preferencesPort } from "../../ports/preferences";
import { useUiLanguage } from "../hooks/useUiLanguage";
import { Z_INDEX_POPUP_BASE } from "./zIndex";

export function OverlayRootProvider({ children }: { children?: ReactNode }) {
  useUiLanguage();
  const store = preferencesPort().uiThemeConfigStore;
  const themeConfig = useSyncExternalStore(store.subscribe, store.get, store.get);
  return (
    <ConfigProvider
      locale={getAntdLocale()}
      theme={{ ...themeConfig, token: { ...themeConfig.token, zIndexPopupBase: Z_INDEX_POPUP_BASE } }}
    >
      <App>{children}</App>
    </ConfigProvider>
  );
}
