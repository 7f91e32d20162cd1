// The default Markdown handler as the native side reports it, and the two
// actions the integration tab offers.
import { invoke, isNativeShell } from "../bridge/host";
import { scopedLog } from "../base/logger";
const log = scopedLog("settings");

export type DefaultHandlerState =
  | { state: "alreadyDefault" }
  | { state: "notDefault" }
  | { state: "needsUserAction"; current: string }
  | { state: "unsupported"; reason: "notInstalled" | "noPermission" | "platform" | string };

/** A failed call reads as an unreadable state. */
export const READ_FAILED: DefaultHandlerState = { state: "unsupported", reason: "readFailed" };

const isState = (v: unknown): v is DefaultHandlerState =>
  typeof v === "object" &&
  v !== null &&
  ["alreadyDefault", "notDefault", "needsUserAction", "unsupported"].includes((v as { state?: string }).state ?? "");

async function ask(command: "get_default_handler_state" | "set_default_handler"): Promise<DefaultHandlerState> {
  if (!isNativeShell()) return { state: "unsupported", reason: "platform" };
  try {
    const answer = await invoke(command);
    return isState(answer) ? answer : READ_FAILED;
  } catch (e) {
    log.warn(`${command} 失败:`, e);
    return READ_FAILED;
  }
}

export const readDefaultHandlerState = () => ask("get_default_handler_state");
export const makeDefaultHandler = () => ask("set_default_handler");

export async function openDefaultAppsSettings(): Promise<void> {
  if (!isNativeShell()) return;
  try {
    await invoke("open_default_apps_settings");
  } catch (e) {
    log.warn("无法打开系统默认应用设置:", e);
  }
}
