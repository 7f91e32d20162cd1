// The AppSecret of each AppID, kept only in the desktop's keyring through the
// program's credential commands, under "wechat:" and the trimmed AppID. It is
// never written to the preference record, page storage, a log or a message.
import { invoke, isNativeShell } from "../bridge/host";
import { scopedLog } from "../base/logger";
const log = scopedLog("wechat");

export const credentialRef = (appid: string) => `wechat:${appid.trim()}`;

function message(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

export const wechatSecrets = {
  /** The stored secret of the AppID, or null (an entry that cannot be read counts as absent). */
  async get(appid: string): Promise<string | null> {
    if (!appid.trim() || !isNativeShell()) return null;
    try {
      const value = await invoke<unknown>("credential_get", { credentialRef: credentialRef(appid) });
      return typeof value === "string" && value ? value : null;
    } catch (reason) {
      log.warn("读取 AppSecret 失败，按未保存处理:", message(reason));
      return null;
    }
  },
  /** Stores the secret; throws the keyring's refusal (no Secret Service, a locked keyring) as an Error. */
  async set(appid: string, secret: string): Promise<void> {
    if (!isNativeShell()) throw new Error("系统钥匙串仅在桌面程序中可用，AppSecret 未保存。");
    try {
      await invoke("credential_set", { credentialRef: credentialRef(appid), secret });
    } catch (reason) {
      throw new Error(message(reason));
    }
  },
  async remove(appid: string): Promise<void> {
    if (!isNativeShell()) return;
    try {
      await invoke("credential_remove", { credentialRef: credentialRef(appid) });
    } catch (reason) {
      throw new Error(message(reason));
    }
  },
};
