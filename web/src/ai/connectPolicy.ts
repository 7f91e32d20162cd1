// Which services the page may connect to. The page's content-security
// policy admits the built-in vendors; the origins of the user's custom
// providers are handed to the program, which writes them into the policy of
// every page it serves from then on. A policy in force cannot be widened,
// so an origin added now is reachable after the window reloads.
import { invoke, isNativeShell } from "../bridge/host";
import { customProvidersOf } from "./vendors";
import type { AiPreferences } from "../preferences/preferences";
import { scopedLog } from "../base/logger";
const log = scopedLog("AI");

/** The origin of an address, or null when it is not an http or https address. */
export function originOf(url: string): string | null {
  try {
    const parsed = new URL(url);
    return parsed.protocol === "http:" || parsed.protocol === "https:" ? parsed.origin : null;
  } catch {
    return null;
  }
}

/** The sources of the connect-src directive of the page's policy. */
export function connectSources(doc: Document = document): string[] {
  const meta = doc.querySelector('meta[http-equiv="Content-Security-Policy"]');
  const policy = meta?.getAttribute("content") ?? "";
  const directive = policy
    .split(";")
    .map((d) => d.trim())
    .find((d) => d.startsWith("connect-src "));
  return directive ? directive.split(/\s+/).slice(1) : [];
}

/** Whether the page's policy lets it connect to the address. */
export function isConnectAdmitted(url: string, sources: readonly string[] = connectSources()): boolean {
  const origin = originOf(url);
  if (!origin) return false;
  return sources.some((source) => source === origin || source === `${new URL(origin).protocol}`);
}

/** The origins of the custom providers, each once, in their order. */
export function customProviderOrigins(ai: Pick<AiPreferences, "customProviders">): string[] {
  const origins: string[] = [];
  for (const provider of customProvidersOf(ai)) {
    const origin = originOf(provider.baseURL);
    if (origin && !origins.includes(origin)) origins.push(origin);
  }
  return origins;
}

let lastSent: string | null = null;

/** Hands the custom providers' origins to the program when they changed; errors are logged. */
export async function syncConnectOrigins(ai: Pick<AiPreferences, "customProviders">): Promise<void> {
  if (!isNativeShell()) return;
  const origins = customProviderOrigins(ai);
  const key = JSON.stringify(origins);
  if (key === lastSent) return;
  try {
    await invoke("set_connect_origins", { origins });
    lastSent = key;
  } catch (error) {
    log.warn("可连接地址未能保存:", error);
  }
}
