// Update events reported through the native report command, only while the
// user allows it. Nothing identifying goes out: an anonymous install id made
// on first use (and only then), the versions, the platform words, the event,
// and an error text cut short with every file path taken out.
import type { PageStorage } from "../preferences/pageStorage";
import { UPDATE_KEYS } from "./store";
import { scopedLog } from "../base/logger";
const log = scopedLog("update");

export type UpdateTelemetryEvent =
  "start" | "check_ok" | "check_fail" | "download_fail" | "install_ok" | "install_fail";

export interface TelemetryFields {
  targetVersion?: string | null;
  errorStage?: string | null;
  errorCode?: string | null;
}

export interface TelemetryDeps {
  storage: PageStorage;
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  allowed(): boolean;
  now(): number;
  newId(): string;
  app: string;
  version: string;
  platform: string;
}

const INSTALL_ID = /^[0-9a-fA-F-]{36}$/;
const ERROR_CODE_LENGTH = 120;
// A drive letter, ":\" and what follows up to white space.
const WINDOWS_PATH = /[A-Za-z]:\\\S*/g;
// An absolute POSIX path where a word begins (not the "//" of an address).
const POSIX_PATH = /(^|[\s"'(=：])\/(?!\/)[^\s"'()<>]*/g;

/** The first 120 characters of an error text, file paths replaced by "<path>". */
export function scrubErrorCode(message: string): string {
  return [...message]
    .slice(0, ERROR_CODE_LENGTH)
    .join("")
    .replace(WINDOWS_PATH, "<path>")
    .replace(POSIX_PATH, (match, lead: string) => {
      // Punctuation after the path belongs to the sentence.
      const tail = /[:;,.。，：]+$/.exec(match)?.[0] ?? "";
      return `${lead}<path>${tail}`;
    });
}

/** The UTC time as ISO text without milliseconds. */
export function seenAt(now: number): string {
  return new Date(now).toISOString().replace(/\.\d{3}Z$/, "Z");
}

export function createTelemetrySender(deps: TelemetryDeps) {
  let endpoint: Promise<string> | null = null;
  const sent = new Set<string>();

  function installId(): string {
    const stored = deps.storage.getItemSync(UPDATE_KEYS.installId);
    if (stored && INSTALL_ID.test(stored)) return stored;
    const id = deps.newId();
    try {
      deps.storage.setItemSync(UPDATE_KEYS.installId, id);
    } catch {
      /* the id still serves this report */
    }
    return id;
  }

  function reportEndpoint(): Promise<string> {
    if (!endpoint) {
      const asked = deps.invoke("update_telemetry_endpoint").then((e) => {
        if (typeof e !== "string") throw new Error("遥测端点不是文本");
        return e;
      });
      // A failure is not kept: the next event asks again.
      endpoint = asked.catch((e) => {
        endpoint = null;
        throw e;
      });
    }
    return endpoint;
  }

  /** Sends one event; never fails and never tells the user. */
  async function send(event: UpdateTelemetryEvent, fields: TelemetryFields = {}): Promise<void> {
    if (!deps.allowed()) return;
    const at = seenAt(deps.now());
    const mark = `${event}|${deps.version}|${at}`;
    if (sent.has(mark)) return;
    sent.add(mark);
    const body: Record<string, string> = {
      app: deps.app,
      installId: installId(),
      version: deps.version,
      platform: deps.platform,
      event,
    };
    if (fields.targetVersion) body.targetVersion = fields.targetVersion;
    if (fields.errorStage) body.errorStage = fields.errorStage;
    if (fields.errorCode) body.errorCode = scrubErrorCode(fields.errorCode);
    body.seenAt = at;
    try {
      await deps.invoke("report_update_event", { endpoint: await reportEndpoint(), body });
    } catch (e) {
      sent.delete(mark);
      log.warn("更新事件未能上报:", event, typeof e === "string" ? e : String(e));
    }
  }

  return { send };
}

export type TelemetrySender = ReturnType<typeof createTelemetrySender>;
