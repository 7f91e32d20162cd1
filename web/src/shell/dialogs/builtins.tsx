// The application's dialogs and contributed side-panel tabs, registered once
// when the page's main module loads. Each dialog's code is its own module,
// loaded on first opening or in the idle preload after start-up.
import { Suspense, useEffect, useRef, useSyncExternalStore, type ComponentType } from "react";
import { isFeatureEnabled, type FeatureId } from "../../ui/platform/featurePolicy";
import { lazyWithPreload, preloadWhenIdle, type PreloadableComponent } from "../../base/lazy";
import { preferencesPort } from "../../ports/preferences";
import { updatesPort } from "../../ports/updates";
import { exportPublishPort } from "../../ports/exportPublish";
import { documentsPort } from "../../ports/documents";
import { editorPort } from "../../ports/editor";
import { installPublishingPort } from "../../publishing/install";
import { installSettingsPort } from "../../settings/install";
import { installThemesPort } from "../../themes/install";
import { workspaceDialogs } from "../../workspace/registrations";
import { WaitingNote } from "../../ui/chrome/Waiting";
import { registerDialog, registerSiderPanel } from "../../ui/dialogs/registries";
import { useAboutOpen, useSettingsOpen } from "../../ui/dialogs/stores";
import { whenLightFrameGone } from "../boot/lightFrame";

export const SettingsPanelLazy = lazyWithPreload(async () => ({
  default: (await preferencesPort().loadSettingsPanel()).SettingsPanel,
}));
export const AboutDialogLazy = lazyWithPreload(async () => ({
  default: (await updatesPort().loadAboutDialog()).AboutDialog,
}));
export const UpdateDialogLazy = lazyWithPreload(async () => ({
  default: (await updatesPort().loadUpdateDialog()).UpdateDialog,
}));
export const PublishWechatDialogLazy = lazyWithPreload(async () => ({
  default: (await exportPublishPort().loadPublishWechatDialog()).PublishWechatDialog,
}));
export const WechatDraftBoxDialogLazy = lazyWithPreload<{ docId: string }>(async () => ({
  default: (await exportPublishPort().loadWechatDraftBoxDialog()).WechatDraftBoxDialog,
}));
export const WechatMaterialsViewLazy = lazyWithPreload(async () => ({
  default: (await exportPublishPort().loadWechatMaterialsDialog()).WechatMaterialsView,
}));

function gatedDialog<P extends object>(
  useOpen: () => boolean,
  Lazy: PreloadableComponent<P>,
  gate?: FeatureId,
  useProps?: () => P,
): ComponentType {
  return function RegisteredDialog() {
    const open = useOpen();
    const props = useProps ? useProps() : ({} as P);
    if ((gate && !isFeatureEnabled(gate)) || !open) return null;
    return (
      <Suspense fallback={null}>
        <Lazy {...props} />
      </Suspense>
    );
  };
}

function useActiveDocId(): { docId: string } {
  const store = documentsPort().sessionStore;
  const id = useSyncExternalStore(
    store.subscribe,
    () => store.get().activeDocId,
    () => store.get().activeDocId,
  );
  return { docId: id ?? "" };
}

// The interface and content themes and the settings dialog register behind
// the preferences port, and publishing behind the export port, before the
// page's first render reads them.
installThemesPort();
installSettingsPort();
installPublishingPort();

registerDialog({ key: "settings", order: 10, Component: gatedDialog(useSettingsOpen, SettingsPanelLazy) });
registerDialog({ key: "about", order: 20, Component: gatedDialog(useAboutOpen, AboutDialogLazy) });
registerDialog({
  key: "publish-wechat",
  order: 30,
  Component: gatedDialog(
    () => exportPublishPort().usePublishDialogState().open,
    PublishWechatDialogLazy,
    "publish.wechat",
  ),
});
registerDialog({
  key: "publish-drafts",
  order: 40,
  Component: gatedDialog(
    () => exportPublishPort().useDraftBoxOpen(),
    WechatDraftBoxDialogLazy,
    "publish.wechatDrafts",
    useActiveDocId,
  ),
});
registerDialog({
  key: "publish-materials",
  order: 50,
  Component: gatedDialog(
    () => exportPublishPort().useMaterialsOpen(),
    WechatMaterialsViewLazy,
    "publish.wechatMaterials",
  ),
});
registerDialog({
  key: "update",
  order: 25,
  Component: gatedDialog(() => updatesPort().useUpdateDialogOpen(), UpdateDialogLazy, "app.updater"),
});
// The workspace's quick-open host.
for (const dialog of workspaceDialogs) registerDialog(dialog);

const OutlinePanelLazy = lazyWithPreload<{ active: boolean }>(async () => ({
  default: (await editorPort().loadOutlinePanel()).OutlinePanel,
}));
const MarkdownCheatsheetLazy = lazyWithPreload(() => editorPort().loadMarkdownCheatsheet());
const CheatsheetShortcutsLazy = lazyWithPreload(() => editorPort().loadCheatsheetShortcuts());

registerSiderPanel({
  key: "outline",
  labelKey: "layout:sider.tabs.outline",
  render: ({ active }) => (
    <Suspense fallback={<WaitingNote />}>
      <OutlinePanelLazy active={active} />
    </Suspense>
  ),
});
registerSiderPanel({
  key: "cheatsheet",
  labelKey: "layout:sider.tabs.cheatsheet",
  render: () => (
    <Suspense fallback={<WaitingNote />}>
      <MarkdownCheatsheetLazy />
    </Suspense>
  ),
});
registerSiderPanel({
  key: "shortcuts",
  labelKey: "layout:sider.tabs.shortcuts",
  render: () => (
    <Suspense fallback={<WaitingNote />}>
      <CheatsheetShortcutsLazy />
    </Suspense>
  ),
});

/**
 * Preloads the dialog modules when the browser is idle after the first
 * render, once the start's still copy of the frame has gone: a dialog's
 * module brings its sheets, and each sheet the page gains makes the engine
 * gather the page's rules again and style every element anew, in the time a
 * key typed into the copy waits to be shown.
 */
export function DialogPreloader(): null {
  const done = useRef(false);
  useEffect(() => {
    if (done.current) return;
    done.current = true;
    whenLightFrameGone(() => {
      preloadWhenIdle(SettingsPanelLazy, AboutDialogLazy);
      if (isFeatureEnabled("publish.wechat"))
        preloadWhenIdle(PublishWechatDialogLazy, WechatDraftBoxDialogLazy, WechatMaterialsViewLazy);
      if (isFeatureEnabled("app.updater")) preloadWhenIdle(UpdateDialogLazy);
    });
  }, []);
  return null;
}
