// The drop-path probe of the page: files dropped from the file manager come
// as File objects without paths. The probe posts a request with a fresh id on
// the web view's drop-path channel and waits for the native answer event
// {id, paths}, one path per dropped file ("" for one whose path could not be
// read), or gives up after 2,000 ms.
import { listen, type HostEvent, type Unlisten } from "../bridge/host";
import { scopedLog } from "../base/logger";
const log = scopedLog("drop-path-probe");

export const DROP_PATH_REQUEST_PREFIX = "__RAVLOMD_DROP_PATH_REQ__:";
export const DROP_PATH_PROBE_EVENT = "ravlomd://drop-path-probe";
const TIMEOUT_MS = 2000;

/** The web view's message channel, where the program provides one. */
export interface WebMessageChannel {
  postMessage(message: string): void;
}

declare global {
  interface Window {
    __RAVLO_WEB_MESSAGE__?: WebMessageChannel;
  }
}

export interface DropPathProbeDeps {
  channel(): WebMessageChannel | null;
  listen(event: string, handler: (e: HostEvent) => void): Promise<Unlisten>;
  timeoutMs?: number;
}

export interface DropPathProbe {
  /** The paths of the files, in order; null when no answer can be had. */
  probe(files: ArrayLike<File>): Promise<string[] | null>;
}

export function createDropPathProbe(deps: DropPathProbeDeps): DropPathProbe {
  const timeoutMs = deps.timeoutMs ?? TIMEOUT_MS;
  const pending = new Map<number, (paths: string[] | null) => void>();
  let nextId = 1;
  let subscription: Promise<boolean> | null = null;

  function onAnswer(event: HostEvent): void {
    const payload = event.payload as { id?: unknown; paths?: unknown } | null;
    const id = typeof payload?.id === "number" ? payload.id : NaN;
    const resolve = pending.get(id);
    if (!resolve) return;
    pending.delete(id);
    const paths = Array.isArray(payload?.paths) ? payload.paths.map((p) => (typeof p === "string" ? p : "")) : [];
    resolve(paths);
  }

  function subscribed(): Promise<boolean> {
    if (!subscription) {
      subscription = deps.listen(DROP_PATH_PROBE_EVENT, onAnswer).then(
        () => true,
        (error) => {
          log.warn("订阅拖放路径应答失败:", error);
          subscription = null;
          return false;
        },
      );
    }
    return subscription;
  }

  async function probe(files: ArrayLike<File>): Promise<string[] | null> {
    const channel = deps.channel();
    if (!channel || files.length === 0) return null;
    if (!(await subscribed())) return null;
    const id = nextId++;
    return new Promise<string[] | null>((resolve) => {
      const timer = setTimeout(() => {
        pending.delete(id);
        resolve(null);
      }, timeoutMs);
      pending.set(id, (paths) => {
        clearTimeout(timer);
        resolve(paths);
      });
      try {
        channel.postMessage(DROP_PATH_REQUEST_PREFIX + id);
      } catch (error) {
        log.warn("投递拖放路径请求失败:", error);
        clearTimeout(timer);
        pending.delete(id);
        resolve(null);
      }
    });
  }

  return { probe };
}

function hostChannel(): WebMessageChannel | null {
  if (typeof window === "undefined") return null;
  const channel = window.__RAVLO_WEB_MESSAGE__;
  return channel && typeof channel.postMessage === "function" ? channel : null;
}

const pageProbe = createDropPathProbe({ channel: hostChannel, listen });

/** The paths of files dropped on this page, or null (outside the program, on a time-out). */
export function probeDropPaths(files: ArrayLike<File>): Promise<string[] | null> {
  return pageProbe.probe(files);
}
