// What the shell uses of export and publishing.
import type { ComponentType } from "react";
import { createPort, notInstalled } from "./port";

export interface ExportPublishPort {
  usePublishDialogState(): { open: boolean };
  useDraftBoxOpen(): boolean;
  useMaterialsOpen(): boolean;
  openDraftBox(): void;
  openMaterials(): void;
  /** Exports a document (the active one when none is named) as single-file HTML; false when nothing was written. */
  exportSingleHtml(docId?: string): Promise<boolean>;
  /** Exports the active document as A4 PDF on its page background ("user") or on white paper ("blank"). */
  exportPdf(background: "user" | "blank"): Promise<boolean>;
  /** Exports the document of a workspace file (opening the file when no listed document has it) as Markdown. */
  exportWorkspaceMarkdown(path: string): Promise<boolean>;
  /** The same as single-file HTML. */
  exportWorkspaceHtml(path: string): Promise<boolean>;
  /** Exports the listed documents among these ids as Markdown files into a folder the user picks. */
  exportMany(ids: readonly string[]): Promise<void>;
  copyInlineHtml(): Promise<boolean>;
  copyWechatHtml(): Promise<boolean>;
  publishToWechatDraft(doc: { title: string; id: string }): Promise<boolean>;
  /** Opens the WeChat platform's console or developer site in the browser. */
  openWechatSite(site: "console" | "developer"): void;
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
  exportWorkspaceMarkdown: async () => false,
  exportWorkspaceHtml: async () => false,
  exportMany: async () => undefined,
  copyInlineHtml: async () => false,
  copyWechatHtml: async () => false,
  publishToWechatDraft: async () => false,
  openWechatSite: () => undefined,
  loadPublishWechatDialog: () => Promise.reject(notInstalled("export", "PublishWechatDialog")),
  loadWechatDraftBoxDialog: () => Promise.reject(notInstalled("export", "WechatDraftBoxDialog")),
  loadWechatMaterialsDialog: () => Promise.reject(notInstalled("export", "WechatMaterialsDialog")),
});
