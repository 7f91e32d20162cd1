// The page's start-up: prepares language, storage, window slot, state signal
// and the files queued for this window, then preferences and the desktop
// platform services, then renders the frame inside the page-wide providers.
import { App as AntdApp, ConfigProvider, theme as antdTheme, type ThemeConfig } from "antd";
import { startTransition, StrictMode, useEffect, useLayoutEffect, useMemo, useSyncExternalStore } from "react";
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
import { activeLightFrame } from "./lightFrame";
import {
  missingFamilies,
  namedFamilies,
  readFamilyRecord,
  storeFamilyRecord,
  withoutFamilies,
  type FamilyRecord,
} from "./fontLists";
import { keepLightFrame, shownDocumentId } from "./lightFrameCapture";
import { endOnceFrameMatches } from "./firstFrame";
import { UiStylePrimer } from "./uiStylePrimer";
import { installFirstFrameHook } from "./firstFrameCapture";
import { editorPort } from "../../ports/editor";
import { typeHeldKeys } from "../../editor/heldKeys";
import { isEditableFocus } from "../frame/windowGuards";
import type { BootPreparation } from "./prepare";
import { scopedLog } from "../../base/logger";
import { whenIdle } from "../../base/idle";
import { msUntilInputPause } from "../../documents/openActivity";
const log = scopedLog("Boot");

/** How long the light frame may stay up after the frame's own first paint when the document's text does not come. */
const LIGHT_FRAME_PATIENCE_MS = 15_000;

/**
 * Ends the light frame and types the keys it held into the editor, at its
 * caret, in order: text as typed, an Enter or a Backspace through the
 * editor's own key handling, as if it had been pressed there.
 */
function takeOverFromLightFrame(): void {
  const held = activeLightFrame()?.end();
  if (!held?.length) return;
  const view = editorPort().editorManager.getState().view;
  if (!view) return;
  typeHeldKeys(view, held);
  if (!isEditableFocus()) view.focus();
}

const startShell = createShellStart(
  () => preferencesPort().listFeatures(),
  (id) => preferencesPort().extensionApi(id),
);

/** `opensFiles`: files were handed to this start, so a document is on its way. */
function SplashRemover({ opensFiles }: { opensFiles: boolean }): null {
  // The first of the frame's layout effects: its DOM is written.
  useLayoutEffect(() => void performance.mark("boot.frameCommitted"), []);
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
      // The frame's own paint and its editor's, apart from the light frame's.
      performance.mark("boot.framePainted");
      const root = document.getElementById("root");
      const light = activeLightFrame();
      // The built-in copy shows the frame as it is once loaded without a
      // document (its document list and editor area): it stays over the
      // frame's loading states (with documents on their way, until the
      // frame's document list is in, whose rows are not the copy's). The one
      // showing the file handed to a first start stays until the editor has
      // painted the file's text, as a stored copy does.
      const withDocument = light?.builtIn && light.docId !== null;
      if (light?.builtIn && !withDocument && root) endOnceFrameMatches(light, root, document, undefined, opensFiles);
      else if (light && !light.hasText && !withDocument) light.end();
      else if (light) setTimeout(() => takeOverFromLightFrame(), LIGHT_FRAME_PATIENCE_MS);
      if (root) keepLightFrame(root, shownDocumentId, 3000);
      if (root) installFirstFrameHook(root, () => themeFontLists);
      await startShell();
      markMilestone("boot.shell");
      refreshFontRecord();
    })();
    return () => {
      cancelled = true;
    };
  }, []);
  return null;
}

/** Put after the frame: its effects run after all of the frame's own, and mark the end of each phase. */
function FramePhaseMarks(): null {
  useLayoutEffect(() => void performance.mark("boot.frameLayoutEffects"), []);
  useEffect(() => void performance.mark("boot.frameEffects"), []);
  return null;
}

const FONT_TOKENS = ["fontFamily", "fontFamilyCode"] as const;
const MISSING_FONTS_KEY = "ravlo-missing-font-families";

function pageStorage(): Storage | null {
  try {
    return localStorage;
  } catch {
    return null;
  }
}

/**
 * Whether each family the interface's font lists name is missing: as the
 * last start found it, else looked up before the first render (a first
 * start). The look-ups cost the first render about 3 ms a family.
 */
const familyMissing = new Map<string, boolean>(readFamilyRecord(pageStorage(), MISSING_FONTS_KEY));

/** The interface theme's whole font lists, as the last render named them before the missing families went. */
let themeFontLists: readonly string[] = [];

/** The font look-ups after the start wait for the user's keys and clicks to pause this long. */
const FONT_REFRESH_INPUT_PAUSE_MS = 3000;

/**
 * Looks each family up again once the start is done, one a task, and keeps
 * the answers for the next start, so that a font installed since is used
 * from then on. A look-up lays its probe out, and the page with it (5-13 ms
 * after a key's change): none runs while the user is typing.
 */
function refreshFontRecord(doc: Document = document): void {
  const families = [...familyMissing.keys()];
  const found: FamilyRecord = [];
  const step = () => {
    const waitMs = msUntilInputPause(FONT_REFRESH_INPUT_PAUSE_MS);
    if (waitMs > 0) {
      setTimeout(step, waitMs);
      return;
    }
    const family = families.shift();
    if (family === undefined) return storeFamilyRecord(pageStorage(), MISSING_FONTS_KEY, found);
    found.push([family, missingFamilies([family], doc).has(family)]);
    setTimeout(step, 0);
  };
  whenIdle(step, 5000, 3000);
}

/** The interface theme with its font lists naming only families an installed font answers. */
export function withInstalledFonts(config: ThemeConfig | undefined, doc: Document = document): ThemeConfig | undefined {
  const lists = FONT_TOKENS.map((name) => config?.token?.[name] ?? antdTheme.defaultSeed[name]);
  themeFontLists = lists;
  const unknown = [...namedFamilies(lists)].filter((f) => !familyMissing.has(f));
  if (unknown.length > 0) {
    const missing = missingFamilies(unknown, doc);
    for (const f of unknown) familyMissing.set(f, missing.has(f));
    // Kept at once, not only after the refresh once the start is done: a
    // later start renders without the look-ups even when this one was short.
    storeFamilyRecord(pageStorage(), MISSING_FONTS_KEY, [...familyMissing]);
  }
  const missing = new Set([...familyMissing].filter(([, gone]) => gone).map(([f]) => f));
  const token = { ...config?.token };
  let changed = false;
  FONT_TOKENS.forEach((name, i) => {
    const kept = withoutFamilies(lists[i]!, missing);
    if (kept === lists[i]) return;
    token[name] = kept;
    changed = true;
  });
  return changed ? { ...config, token } : config;
}

function LocalisedProviders({ bootOpenPaths }: { bootOpenPaths: string[] }) {
  useSyncExternalStore(subscribeLanguage, getLanguage, getLanguage);
  const { themeConfig } = preferencesPort().useUiTheme();
  const { ThemeTokenBridge } = preferencesPort();
  const theme = useMemo(() => withInstalledFonts(themeConfig), [themeConfig]);
  return (
    <ConfigProvider locale={getAntdLocale()} theme={theme}>
      <SplashRemover opensFiles={bootOpenPaths.length > 0} />
      <UiStylePrimer />
      <ThemeTokenBridge />
      <AntdApp>
        <MessageBinder />
        <NotificationBinder />
        <ActionRunnerHost />
        <MemoryRouter>
          <AppRoutes bootOpenPaths={bootOpenPaths} />
        </MemoryRouter>
      </AntdApp>
      <FramePhaseMarks />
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
  watchDocumentPaint(rootElement, undefined, (name) => {
    markMilestone(name);
    performance.mark("boot.editorPainted");
    takeOverFromLightFrame();
    keepLightFrame(rootElement, shownDocumentId, 800);
  });
  const root = createRoot(rootElement);
  // Under the light frame the first render runs in slices, so that keys
  // typed into the copy are taken and shown between them (the built-in copy
  // shows no document, so none are shown).
  const light = activeLightFrame();
  if (light && !light.builtIn) startTransition(() => root.render(<PageRoot bootOpenPaths={bootOpenPaths} />));
  else root.render(<PageRoot bootOpenPaths={bootOpenPaths} />);
  markMilestone("boot.render");
}
