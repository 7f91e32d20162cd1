// The page's start-up: prepares language, storage, window slot, state signal
// and the files queued for this window, then preferences and the desktop
// platform services, then renders the frame inside the page-wide providers.
import { App as AntdApp, ConfigProvider } from "antd";
import { StrictMode, useEffect, useSyncExternalStore } from "react";
import { createRoot } from "react-dom/client";
import { MemoryRouter } from "react-router";
import { getAntdLocale, getLanguage, initI18n, subscribeLanguage } from "../../i18n";
import { preferencesPort } from "../../ports/preferences";
import { initWindowSlot } from "../../ports/documents";
import { updatesPort } from "../../ports/updates";
import { startQuitCoordination } from "../../quit";
import { MessageBinder, NotificationBinder } from "../../base/pageMessage";
import { ActionRunnerHost } from "../../ui/actions/ActionRunnerHost";
import { AppRoutes } from "../AppRoutes";
import { markMilestone, recordNativeBootMilestones } from "../../base/milestones";
import { removeBootSplash } from "./splash";
import { afterNextPaint, watchDocumentPaint } from "./paintMarks";
import { createShellStart } from "./shellStart";
import type { BootPreparation } from "./prepare";
import { scopedLog } from "../../base/logger";
const log = scopedLog("Boot");

const startShell = createShellStart(
  () => preferencesPort().listFeatures(),
  (id) => preferencesPort().extensionApi(id),
);

function SplashRemover(): null {
  useEffect(() => {
    let cancelled = false;
    void (async () => {
      // The frame is committed with its styles: the splash goes now, so the
      // next frame drawn is the frame itself (waiting frames under the splash
      // first cost a whole extra layout and paint of the frame).
      removeBootSplash();
      await afterNextPaint();
      if (cancelled) return;
      markMilestone("boot.firstPaint");
      await startShell();
      markMilestone("boot.shell");
    })();
    return () => {
      cancelled = true;
    };
  }, []);
  return null;
}

function LocalisedProviders({ bootOpenPaths }: { bootOpenPaths: string[] }) {
  useSyncExternalStore(subscribeLanguage, getLanguage, getLanguage);
  const { themeConfig } = preferencesPort().useUiTheme();
  const { ThemeTokenBridge } = preferencesPort();
  return (
    <ConfigProvider locale={getAntdLocale()} theme={themeConfig}>
      <SplashRemover />
      <ThemeTokenBridge />
      <AntdApp>
        <MessageBinder />
        <NotificationBinder />
        <ActionRunnerHost />
        <MemoryRouter>
          <AppRoutes bootOpenPaths={bootOpenPaths} />
        </MemoryRouter>
      </AntdApp>
    </ConfigProvider>
  );
}

function PageRoot({ bootOpenPaths }: { bootOpenPaths: string[] }) {
  const { UiThemeProvider } = preferencesPort();
  return (
    <StrictMode>
      <UiThemeProvider>
        <LocalisedProviders bootOpenPaths={bootOpenPaths} />
      </UiThemeProvider>
    </StrictMode>
  );
}

export async function runBoot(rootElement: HTMLElement | null = document.getElementById("root")): Promise<void> {
  // First of all: the quit listeners are in place before the page collects
  // its queued files (from then on the native side hands this window its
  // close requests), and whatever happens to the frame, the window answers
  // quit rounds.
  void startQuitCoordination();
  const preparation: Promise<BootPreparation | null> = import("./prepare")
    .then((m) => m.prepareDesktopBoot())
    .catch((e) => {
      log.warn("桌面端启动准备失败（双击打开可能失效）:", e);
      return null;
    });

  // Its chunk loads beside the preparation, not after it.
  const desktopPlatform = import("../../ui/platform/desktopPlatform");

  const prefs = preferencesPort();
  const [, , , , prepared] = await Promise.all([
    initI18n(),
    prefs.pageStorageReady(),
    initWindowSlot(),
    prefs.startStateSync(),
    preparation,
  ]);
  markMilestone("boot.ready");
  recordNativeBootMilestones(prepared?.timing ?? null);
  const bootOpenPaths = prepared?.openPaths ?? [];

  await prefs.loadPreferences();
  markMilestone("boot.preferences");

  const { bootstrapDesktopPlatform } = await desktopPlatform;
  bootstrapDesktopPlatform();
  updatesPort().startUpdateRuntime();
  markMilestone("boot.platform");

  if (!rootElement) throw new Error("[Boot] 找不到挂载点 #root");
  watchDocumentPaint(rootElement);
  createRoot(rootElement).render(<PageRoot bootOpenPaths={bootOpenPaths} />);
  markMilestone("boot.render");
}
