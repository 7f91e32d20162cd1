// Puts the interface theme, the content-theme runtime and the theme panel
// behind the shell's preferences port, and starts relaying template changes
// from other windows. Operations other modules installed stay in place.
import { preferencesPort, type PreferencesPort } from "../ports/preferences";
import {
  ContentStyleInjector,
  PageBackgroundInjector,
  ThemeColorVariables,
  useContentTemplateBootstrap,
  useContentTemplateSync,
} from "./contentRuntime";
import { ThemeFloatButtons } from "./sider/ThemeFloatButtons";
import { startTemplateRelay } from "./templateChannel";
import { openThemeDesigner } from "./themeDesigner";
import { ThemeProvider } from "./ThemeProvider";
import { UiThemeProvider, useUiTheme } from "./UiThemeProvider";

export function installThemesPort(): () => void {
  startTemplateRelay();
  const open = () => void openThemeDesigner();
  const mine: Partial<PreferencesPort> = {
    UiThemeProvider,
    useUiTheme,
    ThemeProvider,
    ContentStyleInjector,
    ThemeColorVariables,
    PageBackgroundInjector,
    useContentTemplateBootstrap,
    useContentTemplateSync,
    loadThemeSider: () => import("./sider/ThemeSider"),
    ThemeFloatButtons,
    openThemeCustomizer: open,
    openThemeDesigner: open,
  };
  return preferencesPort.install({ ...preferencesPort(), ...mine });
}
