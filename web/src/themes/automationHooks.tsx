// Until the application frame hosts them, the settings dialog and the theme
// panel have no place in the window. A page driven by WebDriver (and only
// such a page) gets `window.__ravloAutomation`, which mounts them the way the
// frame will: the dialog host and the theme panel inside the interface and
// content theme providers, beside the document view's theme runtime.
import { App as AntdApp, ConfigProvider } from "antd";
import { Suspense, useEffect, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { lazyWithPreload } from "../base/lazy";
import { MessageBinder } from "../base/pageMessage";
import { DialogHost } from "../shell/dialogs/DialogHost";
import { openSettings } from "../shell/dialogs/stores";
import { ThemedDocumentView } from "./contentRuntime";
import { ThemeProvider } from "./ThemeProvider";
import { UiThemeProvider, useUiTheme } from "./UiThemeProvider";

export interface AutomationHooks {
  /** Mounts the dialog host and the theme panel once; resolves when they are in place. */
  mount(): Promise<void>;
  openSettings(tab?: string): Promise<void>;
  /** Chooses an interface theme through the provider, as the frame's menu does. */
  setUiTemplate(id: string): Promise<void>;
}

declare global {
  interface Window {
    __ravloAutomation?: AutomationHooks;
  }
}

const ThemeSiderLazy = lazyWithPreload(async () => ({ default: (await import("./sider/ThemeSider")).ThemeSider }));

let chooseUiTemplate: ((id: string) => void) | null = null;
let handleReady: () => void = () => undefined;
const ready = new Promise<void>((resolve) => {
  handleReady = resolve;
});

function UiThemeHandle(): null {
  const { setTemplate } = useUiTheme();
  useEffect(() => {
    chooseUiTemplate = setTemplate;
    handleReady();
  }, [setTemplate]);
  return null;
}

function Providers({ children }: { children: ReactNode }) {
  const { themeConfig } = useUiTheme();
  return (
    <ConfigProvider theme={themeConfig}>
      <AntdApp>
        <MessageBinder />
        {children}
      </AntdApp>
    </ConfigProvider>
  );
}

export function installAutomationHooks(): void {
  if (typeof window === "undefined" || typeof navigator === "undefined" || navigator.webdriver !== true) return;
  let mounted = false;
  window.__ravloAutomation = {
    mount() {
      if (mounted) return ready;
      mounted = true;
      const element = document.createElement("div");
      element.setAttribute("data-testid", "automation-theme-host");
      element.style.cssText = "position:fixed;top:0;right:0;width:360px;height:100vh;overflow:auto;z-index:800";
      document.body.appendChild(element);
      createRoot(element).render(
        <UiThemeProvider>
          <UiThemeHandle />
          <Providers>
            <DialogHost />
            <ThemeProvider>
              <ThemedDocumentView />
              <Suspense fallback={null}>
                <ThemeSiderLazy />
              </Suspense>
            </ThemeProvider>
          </Providers>
        </UiThemeProvider>,
      );
      return ready;
    },
    async openSettings(tab) {
      await window.__ravloAutomation!.mount();
      openSettings(tab);
    },
    async setUiTemplate(id) {
      await window.__ravloAutomation!.mount();
      chooseUiTemplate?.(id);
    },
  };
}
