// How pages hear that content templates changed: a broadcast channel between
// pages of this origin, the storage event of the template key, and a local
// relay of the cross-window state kind "custom-theme".
import { pageStorage } from "../preferences/pageStorage";
import { onStateChanged } from "../state/stateSync";
import { CONTENT_TEMPLATES_KEY, invalidateContentTemplates } from "./contentTemplates";
import { scopedLog } from "../base/logger";
const log = scopedLog("templateChannel");

export type TemplateSavedAction = "create" | "delete" | "update";

export interface TemplateSavedMessage {
  type: "template-saved";
  templateId: string;
  action: TemplateSavedAction;
  timestamp: number;
  sourceTabId: string;
}

export type TemplateSavedListener = (message: TemplateSavedMessage) => void;

const CHANNEL_NAME = "theme-template-sync";

/** This page's identity on the channel, drawn once when the page loads. */
export const TEMPLATE_TAB_ID = `tab-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;

const listeners = new Set<TemplateSavedListener>();
let channel: BroadcastChannel | null | undefined;

const isMessage = (v: unknown): v is TemplateSavedMessage =>
  typeof v === "object" &&
  v !== null &&
  (v as TemplateSavedMessage).type === "template-saved" &&
  typeof (v as TemplateSavedMessage).templateId === "string";

function deliver(message: TemplateSavedMessage): void {
  for (const listener of [...listeners]) {
    try {
      listener(message);
    } catch (e) {
      log.warn("监听器失败:", e);
    }
  }
}

/** The channel, opened on first use; null where it cannot be opened (posting then does nothing). */
function openChannel(): BroadcastChannel | null {
  if (channel !== undefined) return channel;
  try {
    channel = typeof BroadcastChannel === "undefined" ? null : new BroadcastChannel(CHANNEL_NAME);
    channel?.addEventListener("message", (e: MessageEvent) => {
      if (isMessage(e.data) && e.data.sourceTabId !== TEMPLATE_TAB_ID) deliver(e.data);
    });
  } catch {
    channel = null;
  }
  return channel;
}

export function broadcastTemplateSaved(templateId: string, action: TemplateSavedAction): void {
  const message: TemplateSavedMessage = {
    type: "template-saved",
    templateId,
    action,
    timestamp: Date.now(),
    sourceTabId: TEMPLATE_TAB_ID,
  };
  try {
    openChannel()?.postMessage(message);
  } catch {
    // A closed channel: other pages learn of it through the state signal.
  }
}

/** Other pages' messages (never this page's own) and every local relay of "custom-theme". */
export function onTemplateSaved(listener: TemplateSavedListener): () => void {
  openChannel();
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** A storage event of the template key, reported as an update of an unknown template. */
export function onTemplatesStorageChange(
  listener: (templateId: string, action: TemplateSavedAction) => void,
): () => void {
  return pageStorage.subscribe(CONTENT_TEMPLATES_KEY, () => listener("unknown", "update"));
}

let relaying = false;

/** Once per page: "custom-theme" from any window drops the template cache and reaches every local listener. */
export function startTemplateRelay(): void {
  if (relaying) return;
  relaying = true;
  onStateChanged("custom-theme", () => {
    invalidateContentTemplates();
    deliver({
      type: "template-saved",
      templateId: "unknown",
      action: "update",
      timestamp: Date.now(),
      sourceTabId: TEMPLATE_TAB_ID,
    });
  });
}
