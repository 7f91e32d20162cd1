// Puts publishing behind the export-and-publishing port: the dialogs' open
// states, the entry points of the WeChat menu, and the dialog modules, which
// load on first opening. What the export installs there stays as it is.
import { exportPublishPort } from "../ports/exportPublish";
import { openDraftBox, openMaterials, useDraftBoxOpen, useMaterialsOpen } from "./openFlags";
import { publishStore } from "./session";

export function installPublishingPort(): () => void {
  return exportPublishPort.install({
    ...exportPublishPort(),
    usePublishDialogState: publishStore.usePublishDialogState,
    useDraftBoxOpen,
    useMaterialsOpen,
    openDraftBox,
    openMaterials,
    publishToWechatDraft: publishStore.publishToWechatDraft,
    loadPublishWechatDialog: () => import("./PublishWechatDialog"),
    loadWechatDraftBoxDialog: () => import("./WechatDraftBoxDialog"),
    loadWechatMaterialsDialog: () => import("./WechatMaterialsDialog"),
  });
}
