// The publish dialog: the article's fields with their limits, the cover
// (chosen from the document, this computer or the material library, and
// cropped), what blocks or warns before anything is sent, the progress, and
// the result.
import { Alert, Button, Dropdown, Input, Modal, Space, Switch, Tooltip } from "antd";
import { InfoCircleOutlined } from "@ant-design/icons";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { desktopFilePort } from "../bridge/filePort";
import { getLanguage, translate } from "../i18n";
import { pageMessage } from "../base/pageMessage";
import { openExternal } from "../ui/platform/linkOpener";
import { codePointLength, cutCodePoints, hasCover, LIMITS, type Cover, type CoverCrop } from "./article";
import { BodyImagePicker } from "./BodyImagePicker";
import { CoverCropEditor } from "./CoverCropEditor";
import { CroppedImage, displayableUrl, useDisplayable } from "./coverView";
import { CredentialsBlocker, shortDateTime, useSettingsClosed } from "./dialogParts";
import { failureText, rejectionHints } from "./failures";
import type { Blocker, Progress, Warning } from "./pipeline";
import { documentImages, publishStore, wechatPreferences } from "./session";
import { isWechatImageUrl, WECHAT_HOSTS, wechatImageVariant } from "./wechatHosts";
import { WechatMaterialsDialog } from "./WechatMaterialsDialog";
import "./publishing.css";

const CELL_WIDTH = 206;
const CELL_HEIGHT = Math.round(206 / 2.35);

type CropStart = "cell" | "material" | "body" | "local";

interface CoverEditing {
  crop: { from: CropStart; cover: Cover } | null;
  picker: "body" | "library" | null;
  reading: boolean;
  failedUrl: string | null;
}

const idle: CoverEditing = { crop: null, picker: null, reading: false, failedUrl: null };

/** A source address as the blocker list shows it: no query, data and object URLs cut short, long ones shortened in the middle. */
export function shortSource(src: string): string | null {
  if (!src.trim()) return null;
  if (/^(?:blob|data):/i.test(src)) return src.slice(0, 12) + "…";
  const bare = src.split("?")[0]!;
  return bare.length > 48 ? `${bare.slice(0, 24)}…${bare.slice(-20)}` : bare;
}

const countCodePoints = (max: number) => ({
  show: true,
  max,
  strategy: (text: string) => codePointLength(text),
  exceedFormatter: (text: string, { max: limit }: { max: number }) => cutCodePoints(text, limit),
});

function progressLabel(p: Progress): string {
  switch (p.stage) {
    case "build":
      return translate("editor:publishWechat.progress.build");
    case "images":
      return translate("editor:publishWechat.progress.images", { done: p.done, total: p.total });
    case "cover":
      return translate("editor:publishWechat.progress.cover");
    case "draft":
      return translate(
        p.action === "updated" ? "editor:publishWechat.progress.draftUpdate" : "editor:publishWechat.progress.draft",
      );
  }
}

function warningText(w: Warning): string {
  switch (w.kind) {
    case "large-content":
      return translate("editor:publishWechat.warning.largeContent", { kb: w.count });
    case "local-links":
      return translate("editor:publishWechat.warning.localLinks", { count: w.count });
    case "inpage-anchors":
      return translate("editor:publishWechat.warning.inpageAnchors", { count: w.count });
    case "title-truncated": {
      const names = w.fields.map((f) => translate(`editor:publishWechat.truncatedField.${f}`));
      const list = new Intl.ListFormat(getLanguage(), { type: "conjunction" }).format(names);
      return translate("editor:publishWechat.warning.truncated", { fields: list });
    }
  }
}

function BlockerBox({ blocker }: { blocker: Blocker }) {
  const { t } = useTranslation("editor");
  if (blocker.kind === "no-appid" || blocker.kind === "no-secret") return <CredentialsBlocker kind={blocker.kind} />;
  const hint = t(
    `publishWechat.blockerHint.${blocker.kind}`,
    blocker.kind === "content-too-large" ? { kb: Math.round(blocker.size / 1024) } : {},
  );
  return (
    <Alert
      type="error"
      showIcon
      message={t(`publishWechat.blocker.${blocker.kind}`)}
      description={
        <>
          <div>{hint}</div>
          {blocker.kind === "images-unavailable" ? (
            <ul className="wechat-blocker-list">
              {blocker.details.map((d, i) => (
                <li key={i}>
                  <code>{shortSource(d.src) ?? t("publishWechat.panel.imageWithoutRef")}</code> —{" "}
                  {t(`publishWechat.imageReason.${d.reason}`)}
                </li>
              ))}
            </ul>
          ) : null}
        </>
      }
    />
  );
}

function SiteLinks() {
  const { t } = useTranslation("editor");
  return (
    <Space className="wechat-sites">
      <a onClick={() => void openExternal(WECHAT_HOSTS.consoleSite)}>{t("publishWechat.site.console")}</a>
      <a onClick={() => void openExternal(WECHAT_HOSTS.developerSite)}>{t("publishWechat.site.developer")}</a>
    </Space>
  );
}

/** The address a cover is shown by, for covers that are not uploads. */
function coverAddress(cover: Cover, remoteCoverUrl: string | null): string | null {
  if (cover.kind === "reuse") return remoteCoverUrl ? wechatImageVariant(remoteCoverUrl, "cover") : null;
  if (cover.kind === "material") return cover.url ? wechatImageVariant(cover.url, "cover") : null;
  return null;
}

function CropStep(props: {
  start: CropStart;
  cover: Cover;
  onBack(): void;
  onCancel(): void;
  onConfirm(crop: CoverCrop): void;
}) {
  const { cover } = props;
  const local = useDisplayable(cover.kind === "upload" ? cover.ref : null);
  const url =
    cover.kind === "upload"
      ? local
      : cover.kind === "material"
        ? isWechatImageUrl(cover.url)
          ? wechatImageVariant(cover.url, "full")
          : cover.url
        : null;
  if (url === undefined) return null;
  if (url === null) {
    props.onCancel();
    return null;
  }
  return (
    <CoverCropEditor
      url={url}
      crop={cover.crop}
      canGoBack={props.start === "material" || props.start === "body"}
      onBack={props.onBack}
      onCancel={props.onCancel}
      onConfirm={props.onConfirm}
    />
  );
}

export function PublishWechatDialog() {
  const { t } = useTranslation("editor");
  const state = publishStore.usePublishDialogState();
  const [editing, setEditing] = useState<CoverEditing>(idle);
  const { fields, phase } = state;
  const publishing = phase === "publishing";
  const loading = state.remote.kind === "loading";
  const locked = publishing || loading;
  const upload = fields.cover.kind === "upload" ? fields.cover.ref : null;
  const uploadUrl = useDisplayable(upload);
  const shownUrl = fields.cover.kind === "upload" ? uploadUrl : coverAddress(fields.cover, state.remoteCoverUrl);
  const coverUrl = shownUrl && shownUrl !== editing.failedUrl ? shownUrl : null;

  useSettingsClosed(() => {
    if (!publishStore.getPublishDialogState().open) return;
    void publishStore.refreshSettingsSolvedBlockers();
    void publishStore.loadRemoteDraft();
  });

  const close = () => {
    if (publishStore.closePublishDialog()) setEditing(idle);
  };
  const update = publishStore.updatePublishFields;
  const startCrop = (from: CropStart, cover: Cover) =>
    setEditing((e) => ({ ...e, crop: { from, cover }, picker: null, reading: false }));

  const pickLocal = async () => {
    setEditing((e) => ({ ...e, reading: true }));
    try {
      const chosen = await desktopFilePort().open({
        multiple: false,
        filters: [{ name: "Image", extensions: ["png", "jpg", "jpeg", "gif", "webp", "bmp"] }],
      });
      const path = Array.isArray(chosen) ? chosen[0] : chosen;
      if (!path) return setEditing((e) => ({ ...e, reading: false }));
      const shown = await displayableUrl(path);
      if (!shown) {
        pageMessage.error(t("publishWechat.panel.field.coverUnreadable"));
        return setEditing((e) => ({ ...e, reading: false }));
      }
      shown.release();
      startCrop("local", { kind: "upload", ref: path });
    } catch {
      pageMessage.error(t("publishWechat.panel.field.coverUnreadable"));
      setEditing((e) => ({ ...e, reading: false }));
    }
  };

  if (!state.open) return null;

  const remoteArticle = state.remote.kind === "ok" ? state.remote.article : null;
  const sources = publishStore.publishFieldSources();
  const allRemote = remoteArticle && Object.values(sources).every((s) => s === "remote");
  const shownBlockers = state.blockers.filter((b) => b.kind !== "no-title" && b.kind !== "no-cover");
  const canPublish =
    !publishing && !loading && shownBlockers.length === 0 && fields.title.trim() !== "" && hasCover(fields.cover);
  const sourceInvalid = fields.contentSourceUrl.trim() !== "" && !/^https?:\/\//i.test(fields.contentSourceUrl.trim());

  const coverMenu = [
    remoteArticle?.thumbMediaId ? { key: "reuse", label: t("publishWechat.panel.field.coverReuse") } : null,
    { key: "body", label: t("publishWechat.panel.field.coverPickFromBody") },
    { key: "local", label: t("publishWechat.panel.field.coverPickFromLocal") },
    { key: "library", label: t("publishWechat.panel.field.coverPick") },
  ].filter(Boolean) as Array<{ key: string; label: string }>;

  const onCoverMenu = (key: string) => {
    if (key === "reuse" && remoteArticle)
      update({
        cover: {
          kind: "reuse",
          mediaId: remoteArticle.thumbMediaId,
          ...(remoteArticle.coverCrop ? { crop: remoteArticle.coverCrop } : {}),
        },
      });
    else if (key === "body") setEditing((e) => ({ ...e, picker: "body" }));
    else if (key === "library") setEditing((e) => ({ ...e, picker: "library" }));
    else if (key === "local") void pickLocal();
  };

  const body =
    phase === "preparing" ? (
      <p className="wechat-note">{t("publishWechat.panel.remote.loading")}</p>
    ) : phase === "done" && state.result ? (
      <div className="wechat-done" data-testid="wechat-publish-done">
        <h3>{t(`publishWechat.panel.doneTitle.${state.result.staleLink ? "recreated" : state.result.action}`)}</h3>
        <p>{t("publishWechat.panel.draftId", { id: state.result.draftId })}</p>
        <p>
          {t("publishWechat.panel.imageStats", {
            uploaded: state.result.report.uploaded,
            reused: state.result.report.reused,
          })}
        </p>
        <p>
          {t("publishWechat.panel.doneWhere", {
            entry: `${translate("layout:toolbar.wechatMenu")} → ${translate("layout:toolbar.wechatDrafts")}`,
          })}
        </p>
        <SiteLinks />
      </div>
    ) : (
      <div className="wechat-publish-form">
        {shownBlockers.map((b, i) => (
          <BlockerBox key={`${b.kind}-${i}`} blocker={b} />
        ))}
        {state.failure ? (
          <Alert
            type="error"
            showIcon
            message={failureText(state.failure)}
            description={
              state.failure.errcode === 45166 ? (
                <ul className="wechat-blocker-list">
                  {rejectionHints(state.artifact?.html ?? "").map((line, i) => (
                    <li key={i}>{line}</li>
                  ))}
                </ul>
              ) : undefined
            }
            data-testid="wechat-publish-failure"
          />
        ) : null}
        {state.warnings.map((w, i) => (
          <Alert key={`${w.kind}-${i}`} type="warning" showIcon message={warningText(w)} />
        ))}
        {publishing && state.progress ? <Alert type="info" showIcon message={progressLabel(state.progress)} /> : null}
        {loading ? <p className="wechat-note">{t("publishWechat.panel.remote.loading")}</p> : null}
        {state.remote.kind === "failed" ? (
          <Alert
            type="warning"
            message={t("publishWechat.panel.remote.failed")}
            description={
              state.remote.detail ? t("publishWechat.fail.detailNote", { msg: state.remote.detail }) : undefined
            }
            action={
              <Button size="small" onClick={() => void publishStore.loadRemoteDraft()}>
                {t("publishWechat.panel.remote.retry")}
              </Button>
            }
          />
        ) : null}
        {state.linkedDraft ? (
          wechatPreferences().overwriteLastDraft ? (
            <Alert
              type="warning"
              message={t("publishWechat.panel.linkUpdate", { time: shortDateTime(state.linkedDraft.at) })}
            />
          ) : (
            <p className="wechat-note">
              {t("publishWechat.panel.linkNew", { time: shortDateTime(state.linkedDraft.at) })}
            </p>
          )
        ) : null}
        {allRemote ? <p className="wechat-note">{t("publishWechat.panel.from.all")}</p> : null}

        <label className="wechat-field">
          <span className="wechat-label required">{t("publishWechat.panel.field.title")}</span>
          <Input
            value={fields.title}
            disabled={locked}
            count={countCodePoints(LIMITS.title)}
            status={fields.title.trim() ? undefined : "error"}
            onChange={(e) => update({ title: cutCodePoints(e.target.value, LIMITS.title) })}
            data-testid="wechat-field-title"
          />
          {!fields.title.trim() ? (
            <span className="wechat-error">{t("publishWechat.panel.field.titleRequired")}</span>
          ) : null}
          {state.seed?.titleSource === "heading" && sources.title === "editor" ? (
            <span className="wechat-note">{t("publishWechat.titleSource.heading")}</span>
          ) : null}
        </label>
        <label className="wechat-field">
          <span className="wechat-label">{t("publishWechat.panel.field.author")}</span>
          <Input
            value={fields.author}
            disabled={locked}
            count={countCodePoints(LIMITS.author)}
            onChange={(e) => update({ author: cutCodePoints(e.target.value, LIMITS.author) })}
          />
        </label>
        <label className="wechat-field">
          <span className="wechat-label">{t("publishWechat.panel.field.digest")}</span>
          <Input.TextArea
            rows={3}
            value={fields.digest}
            disabled={locked}
            count={countCodePoints(LIMITS.digest)}
            onChange={(e) => update({ digest: cutCodePoints(e.target.value, LIMITS.digest) })}
          />
        </label>
        <div className="wechat-field">
          <span className="wechat-label required">{t("publishWechat.panel.field.cover")}</span>
          <div className="wechat-cover-row">
            <Dropdown
              disabled={locked || editing.reading}
              trigger={["hover", "click"]}
              menu={{ items: coverMenu, onClick: ({ key }) => onCoverMenu(key) }}
            >
              <button
                type="button"
                className="wechat-cover-cell"
                style={{ width: CELL_WIDTH, height: CELL_HEIGHT }}
                data-testid="wechat-cover-cell"
              >
                {coverUrl ? (
                  <CroppedImage
                    url={coverUrl}
                    crop={fields.cover.crop?.["2.35_1"]}
                    width={CELL_WIDTH}
                    height={CELL_HEIGHT}
                    onError={() => setEditing((e) => ({ ...e, failedUrl: coverUrl }))}
                  />
                ) : (
                  <span className="wechat-cover-empty">+ {t("publishWechat.panel.field.coverChoose")}</span>
                )}
              </button>
            </Dropdown>
            {coverUrl && fields.cover.kind !== "reuse" ? (
              <Space direction="vertical" size="small">
                <CroppedImage url={coverUrl} crop={fields.cover.crop?.["1_1"]} width={56} height={56} radius={2} />
                <Button size="small" disabled={locked} onClick={() => startCrop("cell", fields.cover)}>
                  {t("publishWechat.panel.field.editCover")}
                </Button>
              </Space>
            ) : null}
          </div>
        </div>
        <label className="wechat-field">
          <span className="wechat-label">{t("publishWechat.panel.field.sourceUrl")}</span>
          <Input
            value={fields.contentSourceUrl}
            placeholder="https://"
            disabled={locked}
            status={sourceInvalid ? "warning" : undefined}
            onChange={(e) => update({ contentSourceUrl: e.target.value })}
          />
          {sourceInvalid ? (
            <span className="wechat-warn">{t("publishWechat.panel.field.sourceUrlInvalid")}</span>
          ) : null}
        </label>
        <div className="wechat-field">
          <span className="wechat-label">
            {t("publishWechat.panel.field.comments")}{" "}
            <Tooltip title={t("publishWechat.panel.field.commentsTooltip")}>
              <InfoCircleOutlined />
            </Tooltip>
          </span>
          <Space>
            <Switch
              checked={fields.needOpenComment}
              disabled={locked}
              onChange={(v) => update({ needOpenComment: v })}
            />
            <span>{t("publishWechat.panel.field.needOpenComment")}</span>
            <Switch
              checked={fields.onlyFansCanComment}
              disabled={locked || !fields.needOpenComment}
              onChange={(v) => update({ onlyFansCanComment: v })}
            />
            <span>{t("publishWechat.panel.field.onlyFansCanComment")}</span>
          </Space>
        </div>
      </div>
    );

  const footer =
    phase === "done" ? (
      <Button type="primary" onClick={close}>
        {t("publishWechat.panel.close")}
      </Button>
    ) : phase === "preparing" ? null : (
      <Space>
        <Tooltip title={t("publishWechat.panel.publishNote")}>
          <InfoCircleOutlined />
        </Tooltip>
        <Button disabled={publishing} onClick={close}>
          {t("publishWechat.panel.cancel")}
        </Button>
        <Button
          type="primary"
          disabled={!canPublish}
          loading={publishing}
          onClick={() => void publishStore.publishFromPanel()}
          data-testid="wechat-publish"
        >
          {t("publishWechat.panel.publish")}
        </Button>
      </Space>
    );

  return (
    <>
      <Modal
        open
        width={620}
        centered
        title={t("publishWechat.panel.title")}
        closable={!publishing}
        maskClosable={!publishing}
        keyboard={!publishing}
        onCancel={close}
        footer={footer}
        className="wechat-publish"
      >
        {body}
      </Modal>
      {editing.picker === "body" ? (
        <BodyImagePicker
          images={state.artifact?.images ?? documentImages()}
          onCancel={() => setEditing((e) => ({ ...e, picker: null }))}
          onPick={(ref) => startCrop("body", { kind: "upload", ref })}
        />
      ) : null}
      {editing.picker === "library" ? (
        <WechatMaterialsDialog
          mode="pick"
          onClose={() => setEditing((e) => ({ ...e, picker: null }))}
          onPick={(item) => startCrop("material", { kind: "material", mediaId: item.mediaId, url: item.url ?? "" })}
        />
      ) : null}
      {editing.crop ? (
        <CropStep
          start={editing.crop.from}
          cover={editing.crop.cover}
          onBack={() =>
            setEditing((e) => ({ ...e, crop: null, picker: e.crop?.from === "material" ? "library" : "body" }))
          }
          onCancel={() => setEditing((e) => ({ ...e, crop: null }))}
          onConfirm={(crop) => {
            update({ cover: { ...editing.crop!.cover, crop } });
            setEditing(idle);
          }}
        />
      ) : null}
    </>
  );
}
