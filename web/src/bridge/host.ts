// The one place that touches the script interface the native host injects.
// Every other page module reaches the native side through the functions here.

export interface HostEvent<T = unknown> {
  event: string;
  payload: T;
}

export type Unlisten = () => void;

export interface RavloHost {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (e: HostEvent) => void): Promise<Unlisten>;
  readonly windowLabel: string;
}

declare global {
  interface Window {
    __RAVLO_HOST__?: RavloHost;
  }
}

let nativeShell: boolean | undefined;

function hostObject(): RavloHost | undefined {
  if (typeof window === "undefined") return undefined;
  const host = window.__RAVLO_HOST__;
  return host && typeof host.invoke === "function" && typeof host.listen === "function" ? host : undefined;
}

/** True inside the desktop program, false in a plain browser; decided once, at first use. */
export function isNativeShell(): boolean {
  if (nativeShell === undefined) nativeShell = hostObject() !== undefined;
  return nativeShell;
}

export class NotInNativeShellError extends Error {
  constructor(what: string) {
    super(`[bridge] ${what}: 页面不在桌面程序中运行，原生接口不可用`);
    this.name = "NotInNativeShellError";
  }
}

function requireHost(what: string): RavloHost {
  const host = isNativeShell() ? hostObject() : undefined;
  if (!host) throw new NotInNativeShellError(what);
  return host;
}

/**
 * Calls a native command with named arguments. Resolves with the decoded JSON
 * answer (an ArrayBuffer for byte answers); rejects with the command's error
 * value exactly as answered, a string or an object.
 */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  let host: RavloHost;
  try {
    host = requireHost(cmd);
  } catch (e) {
    return Promise.reject(e);
  }
  return host.invoke(cmd, args) as Promise<T>;
}

/** Subscribes to a native event; the answered function unsubscribes. */
export function listen<T = unknown>(event: string, handler: (e: HostEvent<T>) => void): Promise<Unlisten> {
  let host: RavloHost;
  try {
    host = requireHost(`listen ${event}`);
  } catch (e) {
    return Promise.reject(e);
  }
  return host.listen(event, handler as (e: HostEvent) => void);
}

/** The label of the window this page runs in ("main", "w-3"…); null in a plain browser. */
export function currentWindowLabel(): string | null {
  if (!isNativeShell()) return null;
  const label = hostObject()?.windowLabel;
  return typeof label === "string" ? label : null;
}

/** The name of a plugin or built-in command as the host routes it. */
export function pluginCommand(plugin: string, command: string): string {
  return `plugin:${plugin}|${command}`;
}
