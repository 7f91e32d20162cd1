// Puts publishing behind the export-and-publishing port: the dialogs' open
// states, the entry points of the WeChat menu, and the dialog modules, which
// load on first opening. What the export installs there stays as it is.
import { exportPublishPort } from "../ports/exportPublish";
import { openExternal } from "../ui/platform/linkOpener";
import { openDraftBox, openMaterials, useDraftBoxOpen, useMaterialsOpen } from "./openFlags";
import { publishStore } from "./session";
import { WECHAT_HOSTS } from "./wechatHosts";

export function installPublishingPort(): () => void {
  return exportPublishPort.install({
    ...exportPublishPort(),
    usePublishDialogState: publishStore.usePublishDialogState,
    useDraftBoxOpen,
    useMaterialsOpen,
    openDraftBox,
    openMaterials,
    publishToWechatDraft: publishStore.publishToWechatDraft,
    openWechatSite: (site) =>
      void openExternal(site === "console" ? WECHAT_HOSTS.consoleSite : WECHAT_HOSTS.developerSite),
    loadPublishWechatDialog: () => import("./PublishWechatDialog"),
    loadWechatDraftBoxDialog: () => import("./WechatDraftBoxDialog"),
    loadWechatMaterialsDialog: () => import("./WechatMaterialsDialog"),
  });
}
