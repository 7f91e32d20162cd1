// What can go wrong on the way to WeChat, as one failure record, and the
// text the user reads for it. WeChat's error codes map to a few kinds the
// user can act on; everything else keeps WeChat's own code and message.
import { translate } from "../i18n";
import { isWechatArticleUrl } from "./wechatHosts";

export type FailureKind =
  | "direct-network-error"
  | "unexpected-response"
  | "ip-not-whitelisted"
  | "credential-invalid"
  | "permission-denied"
  | "quota-exceeded"
  | "media-invalid"
  | "media-id-not-found"
  | "cover-unavailable"
  | "internal-error"
  | "bad-request"
  | "wechat-error";

export interface PublishFailure {
  kind: FailureKind;
  errcode?: number;
  errmsg?: string;
  callerIp?: string;
  detail?: string;
}

/** A failure of the WeChat client or of the pipeline; its message is the failure's text. */
export class PublishError extends Error {
  readonly failure: PublishFailure;
  constructor(failure: PublishFailure) {
    super(failureText(failure));
    this.name = "PublishError";
    this.failure = failure;
  }
}

const CODE_KINDS: ReadonlyArray<[readonly number[], FailureKind]> = [
  [[40164], "ip-not-whitelisted"],
  [[40013, 40123, 41004, 40001, 42001], "credential-invalid"],
  [[48001, 50002], "permission-denied"],
  [[45009, 45011], "quota-exceeded"],
  [[40004, 40005, 40009], "media-invalid"],
  [[40007], "media-id-not-found"],
  [[44002, 40002], "bad-request"],
];

/** The failure WeChat's error code stands for. */
export function failureForErrcode(errcode: number, errmsg: string): PublishFailure {
  const kind = CODE_KINDS.find(([codes]) => codes.includes(errcode))?.[1] ?? "wechat-error";
  const failure: PublishFailure = { kind, errcode, errmsg };
  if (kind === "ip-not-whitelisted") {
    const ip = /[0-9.]{7,15}/.exec(errmsg)?.[0];
    if (ip) failure.callerIp = ip;
  }
  return failure;
}

const KEY: Record<FailureKind, string> = {
  "direct-network-error": "directNetworkError",
  "unexpected-response": "unexpectedResponse",
  "ip-not-whitelisted": "ipNotWhitelisted",
  "credential-invalid": "credentialInvalid",
  "permission-denied": "permissionDenied",
  "quota-exceeded": "quotaExceeded",
  "media-invalid": "mediaInvalid",
  "media-id-not-found": "mediaIdNotFound",
  "cover-unavailable": "coverUnavailable",
  "internal-error": "internalError",
  "bad-request": "badRequest",
  "wechat-error": "wechatError",
};

/** The text the user reads for a failure, in the interface language. */
export function failureText(failure: PublishFailure): string {
  const note = (detail?: string) => (detail ? translate("editor:publishWechat.fail.detailNote", { msg: detail }) : "");
  const key = `editor:publishWechat.fail.${KEY[failure.kind]}`;
  switch (failure.kind) {
    case "ip-not-whitelisted":
      return translate(key, {
        ip: failure.callerIp ?? "",
        note: failure.callerIp ? "" : translate("editor:publishWechat.fail.ipNotWhitelistedNoIp"),
      });
    case "bad-request":
      return translate(key, { msg: failure.errmsg ?? "" });
    case "wechat-error":
      return translate(key, { code: String(failure.errcode ?? ""), msg: failure.errmsg ?? "" });
    default:
      return translate(key, { note: note(failure.detail) });
  }
}

/** The code of a failure thrown by the client, or null for anything else. */
export function failureOf(error: unknown): PublishFailure | null {
  return error instanceof PublishError ? error.failure : null;
}

/**
 * Lines that help with a whole-article rejection (errcode 45166), which names
 * no culprit: the links to WeChat's article pages are the usual suspects.
 */
export function rejectionHints(html: string): string[] {
  const lines = [translate("editor:publishWechat.rejectionHint.lead")];
  const links: string[] = [];
  for (const match of html.matchAll(/<a\b[^>]*\bhref\s*=\s*("([^"]*)"|'([^']*)')/gi)) {
    const href = (match[2] ?? match[3] ?? "").replace(/&amp;/g, "&");
    if (isWechatArticleUrl(href)) links.push(href);
  }
  if (links.length === 0) {
    lines.push(translate("editor:publishWechat.rejectionHint.none"));
    return lines;
  }
  lines.push(translate("editor:publishWechat.rejectionHint.action", { count: links.length }));
  lines.push(...links.slice(0, 8));
  if (links.length > 8) lines.push(translate("editor:publishWechat.rejectionHint.more", { count: links.length - 8 }));
  return lines;
}
