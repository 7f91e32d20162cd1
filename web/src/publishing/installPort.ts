// Puts publishing behind the export-and-publishing port: the dialogs' open
// states, the entry points of the WeChat menu, and the dialog modules, which
// load on first opening. What the export installs there stays as it is.
import { documentsPort } from "../ports/documents";
import { exportPublishPort } from "../ports/exportPublish";
import { openSettings } from "../shell/dialogs/stores";
import { openDraftBox, openMaterials, useDraftBoxOpen, useMaterialsOpen } from "./openFlags";
import { publishStore } from "./session";

export interface PublishAutomation {
  /** Opens the publish dialog for the window's active document; false when it did not open. */
  publishActiveDocument(): Promise<boolean>;
  openDraftBox(): void;
  openMaterials(): void;
  openWechatSettings(): void;
}

declare global {
  interface Window {
    __ravloPublishAutomation?: PublishAutomation;
  }
}

async function publishActiveDocument(): Promise<boolean> {
  const documents = documentsPort();
  const state = documents.sessionStore.get();
  const doc = state.documents.find((d) => d.id === state.activeDocId);
  if (!doc) return false;
  return exportPublishPort().publishToWechatDraft({ id: doc.id, title: documents.displayNameOf(doc) });
}

/**
 * Until the application menu offers the WeChat entries, a page driven by
 * WebDriver (and only such a page) reaches them here.
 */
function installAutomation(): void {
  if (typeof window === "undefined" || typeof navigator === "undefined" || navigator.webdriver !== true) return;
  window.__ravloPublishAutomation = {
    publishActiveDocument,
    openDraftBox,
    openMaterials,
    openWechatSettings: () => openSettings("wechat"),
  };
}

export function installPublishingPort(): () => void {
  installAutomation();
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
