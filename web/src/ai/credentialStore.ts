// The providers' API keys in the desktop's keyring, through the program's
// own commands. Nothing here keeps a key: not in page storage, not in the
// preference record, not in a log line.
import { invoke, isNativeShell } from "../bridge/host";

export class CredentialStoreError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "CredentialStoreError";
  }
}

const NO_KEYRING = "系统钥匙串仅在桌面程序中可用，密钥未保存。";

function failure(reason: unknown): CredentialStoreError {
  if (typeof reason === "string") return new CredentialStoreError(reason);
  if (reason instanceof Error) return new CredentialStoreError(reason.message);
  return new CredentialStoreError(String(reason));
}

async function call<T>(command: string, args: Record<string, unknown>): Promise<T> {
  if (!isNativeShell()) throw new CredentialStoreError(NO_KEYRING);
  try {
    return await invoke<T>(command, args);
  } catch (reason) {
    throw failure(reason);
  }
}

export const aiCredentialStore = {
  /** The key stored under the reference, or null. */
  async get(credentialRef: string): Promise<string | null> {
    const value = await call<unknown>("credential_get", { credentialRef });
    return typeof value === "string" && value ? value : null;
  },
  async set(credentialRef: string, secret: string): Promise<void> {
    await call("credential_set", { credentialRef, secret });
  },
  async remove(credentialRef: string): Promise<void> {
    await call("credential_remove", { credentialRef });
  },
};

export type AiCredentialStore = typeof aiCredentialStore;
