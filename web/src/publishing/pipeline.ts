// The publish pipeline: the limited fields, the cover's media id, every body
// image on WeChat's image hosts (uploaded once per AppID and content, formats
// WeChat refuses converted first), then a new draft or the overwritten draft
// last published from the same document.
import { hasCover, limitFields, wireArticle, type ArticleFields, type LimitedField } from "./article";
import type { Credentials, WechatClient } from "./client";
import { PublishError, type PublishFailure } from "./failures";
import { mediaPayload, sha256Hex, uploadRoute, type ImageBytes, type UploadPurpose } from "./images";
import { createDraftLinks, openUploadCache, type RecordStorage, type UploadCache } from "./records";
import { isHttpUrl, isWechatImageUrl } from "./wechatHosts";

export interface DocImage {
  src: string;
  alt: string;
}

/** The document as built for WeChat. */
export interface Artifact {
  html: string;
  images: DocImage[];
  contentBytes: number;
  localLinkCount: number;
  strippedAnchors: number;
}

export type UnavailableReason = "external-unreachable" | "bytes-unavailable" | "no-url-returned";

export type Blocker =
  | { kind: "no-appid" }
  | { kind: "no-secret" }
  | { kind: "no-title" }
  | { kind: "no-cover" }
  | { kind: "content-too-large"; size: number }
  | { kind: "images-unmatched" }
  | { kind: "images-unavailable"; details: Array<{ src: string; reason: UnavailableReason }> };

export type Warning =
  | { kind: "title-truncated"; fields: LimitedField[] }
  | { kind: "large-content"; count: number }
  | { kind: "local-links"; count: number }
  | { kind: "inpage-anchors"; count: number };

export type Progress =
  | { stage: "build"; done: number; total: number }
  | { stage: "cover" }
  | { stage: "images"; done: number; total: number }
  | { stage: "draft"; action: "created" | "updated" };

export interface ImageReport {
  total: number;
  uploaded: number;
  reused: number;
  keptExternal: number;
  blockers: Array<{ src: string; reason: UnavailableReason }>;
  pairingMismatch: boolean;
}

export type PublishAction = "created" | "updated";

export type PipelineOutcome =
  | { ok: true; draftId: string; action: PublishAction; staleLink?: true; report: ImageReport }
  | { ok: false; blockers: Blocker[] }
  | { ok: false; failure: PublishFailure };

export interface PipelineDeps {
  client: WechatClient;
  storage: RecordStorage;
  readImage(ref: string): Promise<ImageBytes | null>;
  rasterize(image: ImageBytes): Promise<ImageBytes | null>;
  now(): number;
  onProgress(progress: Progress): void;
}

export interface PipelineInput {
  fields: ArticleFields;
  creds: Credentials;
  docId: string;
  artifact: Artifact;
  overwriteLastDraft: boolean;
  allowExternalImages: boolean;
}

/** Uploads one image as body image or material, by the routing table; the address or the media id WeChat gave. */
async function upload(
  deps: PipelineDeps,
  creds: Credentials,
  purpose: UploadPurpose,
  image: ImageBytes,
): Promise<{ url?: string; mediaId?: string }> {
  let route = uploadRoute(purpose, image.mime, image.bytes.length);
  if (route === "rasterize") {
    const converted = await deps.rasterize(image);
    if (!converted) throw new PublishError({ kind: "internal-error", detail: "rasterize-failed" });
    image = converted;
    route =
      purpose === "body" && uploadRoute("body", image.mime, image.bytes.length) === "body-image"
        ? "body-image"
        : "material";
  }
  if (route === "body-image") return { url: await deps.client.uploadImage(creds, mediaPayload(image)) };
  const material = await deps.client.uploadMaterial(creds, mediaPayload(image));
  return { url: material.url || undefined, mediaId: material.mediaId };
}

async function coverMediaId(
  deps: PipelineDeps,
  input: PipelineInput,
  cache: UploadCache,
  refresh: boolean,
): Promise<string> {
  const cover = input.fields.cover;
  if (cover.kind !== "upload") return cover.mediaId;
  const image = await deps.readImage(cover.ref);
  if (!image) throw new PublishError({ kind: "cover-unavailable" });
  const hash = await sha256Hex(image.bytes);
  const cached = cache.get(hash);
  if (cached?.mediaId && !refresh) {
    cache.put(hash, { ...cached, at: deps.now() });
    cache.save();
    return cached.mediaId;
  }
  const uploaded = await upload(deps, input.creds, "cover", image);
  cache.put(hash, { contentUrl: cached?.contentUrl, mediaId: uploaded.mediaId, at: deps.now() });
  cache.save();
  return uploaded.mediaId!;
}

async function bodyImages(
  deps: PipelineDeps,
  input: PipelineInput,
  cache: UploadCache,
): Promise<{ html: string; report: ImageReport }> {
  const doc = new DOMParser().parseFromString(`<!doctype html><body>${input.artifact.html}</body>`, "text/html");
  const elements = Array.from(doc.body.querySelectorAll("img"));
  const images = input.artifact.images;
  const report: ImageReport = {
    total: images.length,
    uploaded: 0,
    reused: 0,
    keptExternal: 0,
    blockers: [],
    pairingMismatch: false,
  };
  if (
    elements.length !== images.length ||
    elements.some((el, i) => (el.getAttribute("alt") ?? "") !== images[i]!.alt)
  ) {
    report.pairingMismatch = true;
    return { html: input.artifact.html, report };
  }
  deps.onProgress({ stage: "images", done: 0, total: images.length });
  for (let i = 0; i < images.length; i++) {
    const src = images[i]!.src.trim();
    const element = elements[i]!;
    if (isWechatImageUrl(src)) {
      element.setAttribute("src", src);
      report.reused++;
    } else if (isHttpUrl(src) && input.allowExternalImages) {
      element.setAttribute("src", src);
      report.keptExternal++;
    } else {
      const image = await deps.readImage(src);
      if (!image) {
        report.blockers.push({ src, reason: isHttpUrl(src) ? "external-unreachable" : "bytes-unavailable" });
      } else {
        const hash = await sha256Hex(image.bytes);
        const cached = cache.get(hash);
        if (cached?.contentUrl) {
          element.setAttribute("src", cached.contentUrl);
          cache.put(hash, { ...cached, at: deps.now() });
          report.reused++;
        } else {
          const uploaded = await upload(deps, input.creds, "body", image);
          if (!uploaded.url) {
            report.blockers.push({ src, reason: "no-url-returned" });
          } else {
            element.setAttribute("src", uploaded.url);
            cache.put(hash, { contentUrl: uploaded.url, mediaId: cached?.mediaId ?? uploaded.mediaId, at: deps.now() });
            report.uploaded++;
          }
        }
      }
    }
    deps.onProgress({ stage: "images", done: i + 1, total: images.length });
  }
  cache.save();
  return { html: doc.body.innerHTML, report };
}

/** Runs the pipeline; every failure is answered, never thrown. */
export async function runPublishPipeline(input: PipelineInput, deps: PipelineDeps): Promise<PipelineOutcome> {
  try {
    const { fields } = limitFields(input.fields);
    const blockers: Blocker[] = [];
    if (!fields.title.trim()) blockers.push({ kind: "no-title" });
    if (!hasCover(fields.cover)) blockers.push({ kind: "no-cover" });
    if (blockers.length) return { ok: false, blockers };
    const limited: PipelineInput = { ...input, fields };

    const cache = openUploadCache(deps.storage, input.creds.appid);
    deps.onProgress({ stage: "cover" });
    let thumbMediaId = await coverMediaId(deps, limited, cache, false);

    const { html, report } = await bodyImages(deps, limited, cache);
    if (report.pairingMismatch) return { ok: false, blockers: [{ kind: "images-unmatched" }] };
    if (report.blockers.length)
      return { ok: false, blockers: [{ kind: "images-unavailable", details: report.blockers }] };

    const links = createDraftLinks(deps.storage);
    const target = input.overwriteLastDraft ? links.get(input.creds.appid, input.docId) : null;
    deps.onProgress({ stage: "draft", action: target ? "updated" : "created" });
    const article = () => wireArticle(fields, html, thumbMediaId);
    const isStaleMedia = (e: unknown) => e instanceof PublishError && e.failure.kind === "media-id-not-found";
    const refreshCover = async () => {
      thumbMediaId = await coverMediaId(deps, limited, cache, true);
    };

    let draftId: string;
    let action: PublishAction;
    let staleLink = false;
    if (!target) {
      try {
        draftId = await deps.client.addDraft(input.creds, article());
      } catch (e) {
        if (!isStaleMedia(e) || fields.cover.kind !== "upload") throw e;
        await refreshCover();
        draftId = await deps.client.addDraft(input.creds, article());
      }
      action = "created";
    } else {
      draftId = target.draftId;
      action = "updated";
      try {
        await deps.client.updateDraft(input.creds, draftId, article());
      } catch (e) {
        if (!isStaleMedia(e)) throw e;
        let draftExists = true;
        try {
          await deps.client.getWechatDraft(input.creds, draftId);
        } catch (probe) {
          draftExists = !isStaleMedia(probe);
        }
        if (draftExists) {
          if (fields.cover.kind !== "upload") throw e;
          await refreshCover();
          await deps.client.updateDraft(input.creds, draftId, article());
        } else {
          links.forget(input.creds.appid, input.docId);
          draftId = await deps.client.addDraft(input.creds, article());
          action = "created";
          staleLink = true;
        }
      }
    }
    links.set(input.creds.appid, input.docId, draftId, deps.now());
    return { ok: true, draftId, action, ...(staleLink ? { staleLink: true as const } : {}), report };
  } catch (e) {
    if (e instanceof PublishError) return { ok: false, failure: e.failure };
    return { ok: false, failure: { kind: "internal-error", detail: e instanceof Error ? e.message : String(e) } };
  }
}
