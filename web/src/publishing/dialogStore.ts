// The publish dialog's state (one per window) and the operations that drive
// it: opening it for a document, reading the linked draft back from WeChat,
// and running the pipeline from the dialog. Everything outside (the editor,
// the WeChat client, storage, the credential store, toasts) comes in as
// dependencies, so the same store runs in the page and in the tests.
import { useSyncExternalStore } from "react";
import { translate } from "../i18n";
import { emptyFields, hasCover, LIMITS, type ArticleFields, type DraftArticle } from "./article";
import type { Credentials, WechatClient } from "./client";
import { failureText, PublishError, type PublishFailure } from "./failures";
import type { ImageBytes } from "./images";
import {
  runPublishPipeline,
  type Artifact,
  type Blocker,
  type DocImage,
  type ImageReport,
  type Progress,
  type PublishAction,
  type Warning,
} from "./pipeline";
import { createDraftLinks, type DraftLink, type RecordStorage } from "./records";
import { seedFromDocument, type Seed } from "./seed";

export type RemoteState =
  { kind: "idle" } | { kind: "loading" } | { kind: "ok"; article: DraftArticle } | { kind: "failed"; detail?: string };

export type PublishPhase = "idle" | "preparing" | "publishing" | "done" | "failed";

export interface PublishResult {
  draftId: string;
  action: PublishAction;
  staleLink?: true;
  report: ImageReport;
}

export interface PublishDialogState {
  open: boolean;
  seed: Seed | null;
  artifact: Artifact | null;
  docId: string;
  linkedDraft: DraftLink | null;
  fields: ArticleFields;
  remote: RemoteState;
  remoteCoverUrl: string | null;
  blockers: Blocker[];
  warnings: Warning[];
  phase: PublishPhase;
  progress: Progress | null;
  result: PublishResult | null;
  failure: PublishFailure | null;
}

export type WechatBuildResult =
  { ok: true; html: string; strippedAnchors: number; footnotedLinks: number } | { ok: false; reason: string };

/** What the store needs of the editor showing the document. */
export interface EditorAccess {
  isReady(docId: string): boolean;
  markdown(docId: string): string;
  plainText(): string;
  images(): DocImage[];
  localLinkCount(): number;
}

export interface PublishingDeps {
  client: WechatClient;
  storage: RecordStorage;
  now(): number;
  preferences(): { appid: string; defaultAuthor: string; overwriteLastDraft: boolean; allowExternalImages: boolean };
  /** The credentials of the preference's AppID, or null without an AppID or a stored secret. */
  credentials(): Promise<Credentials | null>;
  editor: EditorAccess;
  buildWechatHtml(): Promise<WechatBuildResult>;
  readImage(ref: string): Promise<ImageBytes | null>;
  rasterize(image: ImageBytes): Promise<ImageBytes | null>;
  toast(level: "success" | "warning", text: string): void;
  nextFrame(): Promise<void>;
  /** Milliseconds the linked draft may take to load before the dialog gives up on it. */
  remoteTimeoutMs?: number;
}

export function defaultDialogState(): PublishDialogState {
  return {
    open: false,
    seed: null,
    artifact: null,
    docId: "",
    linkedDraft: null,
    fields: emptyFields(),
    remote: { kind: "idle" },
    remoteCoverUrl: null,
    blockers: [],
    warnings: [],
    phase: "idle",
    progress: null,
    result: null,
    failure: null,
  };
}

const nonBlank = (s: string) => s.trim() !== "";

/** The seed's fields with the remote article's non-blank values laid over them. */
export function mergeRemote(fields: ArticleFields, remote: DraftArticle | null): ArticleFields {
  if (!remote) return fields;
  return {
    ...fields,
    title: nonBlank(remote.title) ? remote.title : fields.title,
    author: nonBlank(remote.author) ? remote.author : fields.author,
    digest: nonBlank(remote.digest) ? remote.digest : fields.digest,
    contentSourceUrl: nonBlank(remote.sourceUrl) ? remote.sourceUrl : fields.contentSourceUrl,
    cover: nonBlank(remote.thumbMediaId)
      ? { kind: "reuse", mediaId: remote.thumbMediaId, ...(remote.coverCrop ? { crop: remote.coverCrop } : {}) }
      : fields.cover,
    needOpenComment: remote.openComment ?? fields.needOpenComment,
    onlyFansCanComment: remote.fansOnlyComment ?? fields.onlyFansCanComment,
  };
}

export type FieldSource = "remote" | "editor";

export function createPublishStore(deps: PublishingDeps) {
  let state = defaultDialogState();
  const listeners = new Set<() => void>();
  let generation = 0;
  let loadGeneration = 0;
  const links = createDraftLinks(deps.storage);

  const get = () => state;
  const set = (patch: Partial<PublishDialogState>) => {
    state = { ...state, ...patch };
    for (const l of [...listeners]) l();
  };
  const subscribe = (l: () => void) => {
    listeners.add(l);
    return () => listeners.delete(l);
  };

  function finishPreparing(): void {
    if (state.phase !== "preparing" || !state.seed || state.remote.kind === "loading") return;
    const remote = state.remote.kind === "ok" ? state.remote.article : null;
    set({ fields: mergeRemote(state.seed.fields, remote), phase: "idle" });
  }

  async function loadRemoteDraft(): Promise<void> {
    if (state.remote.kind === "loading" || state.remote.kind === "ok") return;
    const linked = state.linkedDraft;
    if (!linked || !deps.preferences().overwriteLastDraft) return;
    const dialog = generation;
    const load = ++loadGeneration;
    const current = () => dialog === generation && load === loadGeneration;
    set({ remote: { kind: "loading" } });
    const creds = await deps.credentials();
    if (!current()) return;
    if (!creds) {
      set({ remote: { kind: "failed" } });
      return finishPreparing();
    }
    const seconds = (deps.remoteTimeoutMs ?? 5000) / 1000;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const slow = new Promise<"slow">((resolve) => {
      timer = setTimeout(() => resolve("slow"), deps.remoteTimeoutMs ?? 5000);
    });
    let outcome: { article: DraftArticle } | { error: unknown } | "slow";
    try {
      outcome = await Promise.race([
        deps.client.getWechatDraft(creds, linked.draftId).then((article) => ({ article })),
        slow,
      ]);
    } catch (error) {
      outcome = { error };
    } finally {
      clearTimeout(timer);
    }
    if (!current()) return;
    if (outcome === "slow") {
      set({ remote: { kind: "failed", detail: translate("editor:publishWechat.panel.remote.slow", { seconds }) } });
    } else if ("article" in outcome) {
      const cover = outcome.article.thumbUrl.trim();
      set({ remote: { kind: "ok", article: outcome.article }, remoteCoverUrl: cover || null });
      if (state.phase !== "preparing") set({ fields: mergeRemote(state.fields, outcome.article) });
    } else {
      const e = outcome.error;
      set({ remote: { kind: "failed", detail: e instanceof Error ? e.message : String(e) } });
    }
    finishPreparing();
  }

  function openPublishDialog(input: {
    seed: Seed;
    docId: string;
    linkedDraft: DraftLink | null;
    blockers: Blocker[];
    warnings: Warning[];
  }): void {
    generation++;
    state = { ...defaultDialogState(), open: true, ...input, phase: "preparing" };
    for (const l of [...listeners]) l();
    if (input.linkedDraft && deps.preferences().overwriteLastDraft) void loadRemoteDraft();
    finishPreparing();
  }

  function closePublishDialog(): boolean {
    if (state.phase === "publishing") return false;
    generation++;
    state = defaultDialogState();
    for (const l of [...listeners]) l();
    return true;
  }

  function missingCredentialsBlocker(): Blocker {
    return deps.preferences().appid.trim() ? { kind: "no-secret" } : { kind: "no-appid" };
  }

  /** Opens the dialog for the document; false (with a warning) when its editor is not ready. */
  async function publishToWechatDraft(doc: { title: string; id: string }): Promise<boolean> {
    if (!deps.editor.isReady(doc.id)) {
      deps.toast("warning", translate("editor:publishWechat.build.editor-not-ready"));
      return false;
    }
    const prefs = deps.preferences();
    const seed = seedFromDocument({
      title: doc.title,
      markdown: deps.editor.markdown(doc.id),
      plainText: deps.editor.plainText(),
      defaultAuthor: prefs.defaultAuthor,
    });
    const creds = await deps.credentials();
    const blockers: Blocker[] = [];
    if (!creds) blockers.push(missingCredentialsBlocker());
    if (!seed.fields.title.trim()) blockers.push({ kind: "no-title" });
    if (!hasCover(seed.fields.cover)) blockers.push({ kind: "no-cover" });
    const warnings: Warning[] = seed.truncated.length ? [{ kind: "title-truncated", fields: seed.truncated }] : [];
    const linkedDraft = creds
      ? links.get(creds.appid, doc.id)
      : prefs.appid.trim()
        ? links.get(prefs.appid.trim(), doc.id)
        : null;
    openPublishDialog({ seed, docId: doc.id, linkedDraft, blockers, warnings });
    return true;
  }

  async function refreshSettingsSolvedBlockers(): Promise<void> {
    if (!state.open || !state.seed) return;
    if (!state.blockers.some((b) => b.kind === "no-appid" || b.kind === "no-secret")) return;
    const hasAppid = deps.preferences().appid.trim() !== "";
    const creds = await deps.credentials();
    set({
      blockers: state.blockers.filter(
        (b) => !(b.kind === "no-appid" && hasAppid) && !(b.kind === "no-secret" && creds),
      ),
    });
  }

  async function publishFromPanel(): Promise<{ ok: boolean; blockers?: Blocker[]; failure?: PublishFailure }> {
    if (!state.open || state.phase === "publishing") return { ok: false };
    const creds = await deps.credentials();
    if (!creds) {
      const blockers = [missingCredentialsBlocker()];
      set({
        blockers: [...state.blockers.filter((b) => b.kind !== "no-appid" && b.kind !== "no-secret"), ...blockers],
      });
      return { ok: false, blockers };
    }
    const dialog = generation;
    set({
      phase: "publishing",
      progress: { stage: "build", done: 0, total: 1 },
      failure: null,
      result: null,
      blockers: [],
    });
    try {
      await deps.nextFrame();
      const built = await deps.buildWechatHtml();
      if (!built.ok) {
        set({ phase: "idle", progress: null });
        deps.toast("warning", translate(`editor:publishWechat.build.${built.reason}`));
        return { ok: false };
      }
      const artifact: Artifact = {
        html: built.html,
        images: deps.editor.images(),
        contentBytes: new TextEncoder().encode(built.html).length,
        localLinkCount: deps.editor.localLinkCount(),
        strippedAnchors: built.strippedAnchors,
      };
      const blockers: Blocker[] = [];
      const warnings: Warning[] = state.warnings.filter((w) => w.kind === "title-truncated");
      if (artifact.contentBytes > LIMITS.contentBytes)
        blockers.push({ kind: "content-too-large", size: artifact.contentBytes });
      else if (artifact.contentBytes > LIMITS.contentBytes * 0.8)
        warnings.push({ kind: "large-content", count: Math.round(artifact.contentBytes / 1024) });
      if (artifact.localLinkCount) warnings.push({ kind: "local-links", count: artifact.localLinkCount });
      if (artifact.strippedAnchors) warnings.push({ kind: "inpage-anchors", count: artifact.strippedAnchors });
      set({ artifact, warnings });
      if (blockers.length) {
        set({ phase: "failed", blockers, progress: null });
        return { ok: false, blockers };
      }
      const prefs = deps.preferences();
      const outcome = await runPublishPipeline(
        {
          fields: state.fields,
          creds,
          docId: state.docId,
          artifact,
          overwriteLastDraft: prefs.overwriteLastDraft,
          allowExternalImages: prefs.allowExternalImages,
        },
        {
          client: deps.client,
          storage: deps.storage,
          readImage: deps.readImage,
          rasterize: deps.rasterize,
          now: deps.now,
          onProgress: (progress) => {
            if (dialog === generation) set({ progress });
          },
        },
      );
      if (dialog !== generation) return { ok: outcome.ok };
      if (outcome.ok) {
        const result: PublishResult = { draftId: outcome.draftId, action: outcome.action, report: outcome.report };
        if (outcome.staleLink) result.staleLink = true;
        const linkedDraft = links.get(creds.appid, state.docId);
        set({ phase: "done", result, progress: null, linkedDraft });
        const key = outcome.staleLink ? "recreated" : outcome.action;
        deps.toast("success", translate(`editor:publishWechat.done.${key}`, { id: outcome.draftId }));
        return { ok: true };
      }
      if ("blockers" in outcome) {
        set({ phase: "failed", blockers: outcome.blockers, progress: null });
        return { ok: false, blockers: outcome.blockers };
      }
      set({ phase: "failed", failure: outcome.failure, progress: null });
      return { ok: false, failure: outcome.failure };
    } catch (e) {
      const failure: PublishFailure =
        e instanceof PublishError
          ? e.failure
          : { kind: "internal-error", detail: e instanceof Error ? e.message : String(e) };
      set({ phase: "failed", failure, progress: null });
      return { ok: false, failure };
    }
  }

  /** Which of the fields the remote draft supplied. */
  function publishFieldSources(): Record<
    "title" | "author" | "digest" | "contentSourceUrl" | "cover" | "comments",
    FieldSource
  > {
    const remote = state.remote.kind === "ok" ? state.remote.article : null;
    const from = (supplied: boolean): FieldSource => (remote && supplied ? "remote" : "editor");
    return {
      title: from(!!remote && nonBlank(remote.title)),
      author: from(!!remote && nonBlank(remote.author)),
      digest: from(!!remote && nonBlank(remote.digest)),
      contentSourceUrl: from(!!remote && nonBlank(remote.sourceUrl)),
      cover: from(!!remote && nonBlank(remote.thumbMediaId)),
      comments: from(!!remote && remote.openComment !== null && remote.fansOnlyComment !== null),
    };
  }

  return {
    getPublishDialogState: get,
    subscribe,
    usePublishDialogState: () => useSyncExternalStore(subscribe, get, get),
    openPublishDialog,
    closePublishDialog,
    setPublishPhase: (phase: PublishPhase) => set({ phase }),
    setPublishArtifact: (artifact: Artifact | null) => set({ artifact }),
    setPublishBlockers: (blockers: Blocker[]) => set({ blockers }),
    setPublishWarnings: (warnings: Warning[]) => set({ warnings }),
    setPublishProgress: (progress: Progress | null) => set({ progress }),
    updatePublishFields: (patch: Partial<ArticleFields>) => set({ fields: { ...state.fields, ...patch } }),
    publishFieldSources,
    loadRemoteDraft,
    publishToWechatDraft,
    publishFromPanel,
    refreshSettingsSolvedBlockers,
    failureText,
  };
}

export type PublishStore = ReturnType<typeof createPublishStore>;
