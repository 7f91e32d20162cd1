// What the shell uses of export and publishing.
import type { ComponentType } from "react";
import { createPort, notInstalled } from "./port";

export interface ExportPublishPort {
  usePublishDialogState(): { open: boolean };
  useDraftBoxOpen(): boolean;
  useMaterialsOpen(): boolean;
  openDraftBox(): void;
  openMaterials(): void;
  /** Exports the active document as single-file HTML; false when nothing was written. */
  exportSingleHtml(): Promise<boolean>;
  /** Prints the active document to PDF on its page background ("user") or plain white ("blank"); false when nothing was written. */
  exportPdf(background: "user" | "blank"): Promise<boolean>;
  /** Exports the documents together (a folder or an archive); false when nothing was written. */
  exportMany(ids: readonly string[]): Promise<boolean>;
  copyInlineHtml(): Promise<boolean>;
  copyWechatHtml(): Promise<boolean>;
  publishToWechatDraft(doc: { title: string; id: string }): Promise<boolean>;
  loadPublishWechatDialog(): Promise<{ PublishWechatDialog: ComponentType }>;
  loadWechatDraftBoxDialog(): Promise<{ WechatDraftBoxDialog: ComponentType<{ docId: string }> }>;
  loadWechatMaterialsDialog(): Promise<{ WechatMaterialsView: ComponentType }>;
}

export const exportPublishPort = createPort<ExportPublishPort>("export", {
  usePublishDialogState: () => ({ open: false }),
  useDraftBoxOpen: () => false,
  useMaterialsOpen: () => false,
  openDraftBox: () => undefined,
  openMaterials: () => undefined,
  exportSingleHtml: async () => false,
  exportPdf: async () => false,
  exportMany: async () => false,
  copyInlineHtml: async () => false,
  copyWechatHtml: async () => false,
  publishToWechatDraft: async () => false,
  loadPublishWechatDialog: () => Promise.reject(notInstalled("export", "PublishWechatDialog")),
  loadWechatDraftBoxDialog: () => Promise.reject(notInstalled("export", "WechatDraftBoxDialog")),
  loadWechatMaterialsDialog: () => Promise.reject(notInstalled("export", "WechatMaterialsDialog")),
});
