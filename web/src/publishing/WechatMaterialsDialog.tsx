// The account's image materials, 18 to a page: browsed (ticked across
// pages, zoomed, downloaded one by one or into a folder) or, from the
// publish dialog, one picked as the cover.
import { Alert, Button, Checkbox, Image, Modal, Pagination, Progress, Space, Tag } from "antd";
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { pageMessage } from "../base/pageMessage";
import { translate } from "../i18n";
import { desktopFilePort } from "../bridge/filePort";
import { documentsPort } from "../ports/documents";
import type { MaterialItem } from "./article";
import { CredentialsBlocker, useSettingsClosed } from "./dialogParts";
import { failureText, PublishError } from "./failures";
import { extensionOfBytes, materialFileName, writeIntoFolder, type FolderWriter } from "./materialDownload";
import { closeMaterials, useMaterialsOpen } from "./openFlags";
import { currentCredentials, wechatClient, wechatPreferences } from "./session";
import { isAnimatedWechatImage, wechatImageVariant } from "./wechatHosts";
import "./publishing.css";

const PAGE = 18;

type ListState =
  | { kind: "reading" }
  | { kind: "credentials"; blocker: "no-appid" | "no-secret" }
  | { kind: "failed"; text: string }
  | { kind: "ok"; items: MaterialItem[] };

const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

/** The material's cell: the grid variant, once the full-size one on an error, then a text. */
export function MaterialCell(props: {
  item: MaterialItem;
  selected?: boolean;
  onClick?(): void;
  children?: React.ReactNode;
}) {
  const { t } = useTranslation("editor");
  const { item } = props;
  const [attempt, setAttempt] = useState(0);
  const src = item.url
    ? attempt === 0
      ? wechatImageVariant(item.url, "grid")
      : wechatImageVariant(item.url, "full")
    : null;
  return (
    <div
      className={`wechat-cell${props.selected ? " selected" : ""}`}
      onClick={props.onClick}
      data-media-id={item.mediaId}
    >
      <span className="wechat-cell-frame">
        {!src ? (
          <span className="wechat-cell-text">{t("publishWechat.materials.noUrl")}</span>
        ) : attempt > 1 ? (
          <span className="wechat-cell-text">{t("publishWechat.materials.loadFailed")}</span>
        ) : (
          <img src={src} alt="" referrerPolicy="no-referrer" onError={() => setAttempt((a) => a + 1)} />
        )}
        {item.url && isAnimatedWechatImage(item.url) ? (
          <Tag className="wechat-gif">{t("publishWechat.materials.gifBadge")}</Tag>
        ) : null}
        {props.children}
      </span>
      <span className="wechat-cell-name">{item.name || t("publishWechat.materials.untitled")}</span>
    </div>
  );
}

const folderWriter: FolderWriter = {
  exists: (path) => desktopFilePort().exists(path),
  createNew: (path, bytes) => desktopFilePort().writeNewBytes(path, bytes),
};

async function download(item: MaterialItem): Promise<{ bytes: Uint8Array; name: string }> {
  const bytes = await wechatClient.downloadWechatImage(wechatImageVariant(item.url!, "full"));
  return { bytes, name: materialFileName(item.name, extensionOfBytes(bytes)) };
}

export function WechatMaterialsDialog(props: {
  mode: "browse" | "pick";
  onClose(): void;
  onPick?(item: MaterialItem): void;
}) {
  const { t } = useTranslation("editor");
  const [page, setPage] = useState(1);
  const [total, setTotal] = useState<number | null>(null);
  const [list, setList] = useState<ListState>({ kind: "reading" });
  const [picked, setPicked] = useState<MaterialItem | null>(null);
  const [selection, setSelection] = useState<Map<string, MaterialItem>>(new Map());
  const [preview, setPreview] = useState<MaterialItem | null>(null);
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const request = useRef(0);

  const load = useCallback(async (which: number) => {
    const seq = ++request.current;
    setList({ kind: "reading" });
    const creds = await currentCredentials();
    if (seq !== request.current) return;
    if (!creds) return setList({ kind: "credentials", blocker: wechatPreferences().appid ? "no-secret" : "no-appid" });
    try {
      const answer = await wechatClient.listMaterials(creds, (which - 1) * PAGE);
      if (seq !== request.current) return;
      setTotal(answer.totalCount);
      setList({ kind: "ok", items: answer.items });
    } catch (e) {
      if (seq === request.current) setList({ kind: "failed", text: messageOf(e) });
    }
  }, []);

  useEffect(() => {
    void load(page);
  }, [load, page]);
  useSettingsClosed(() => {
    if (list.kind === "credentials") void load(page);
  });

  const selectable = (item: MaterialItem) => !!item.mediaId && !!item.url;
  const toggle = (item: MaterialItem) =>
    setSelection((current) => {
      const next = new Map(current);
      if (next.has(item.mediaId)) next.delete(item.mediaId);
      else next.set(item.mediaId, item);
      return next;
    });

  const downloadOne = async (item: MaterialItem) => {
    try {
      const { bytes, name } = await download(item);
      const path = await desktopFilePort().save({
        defaultPath: name,
        filters: [{ name: "Image", extensions: [name.split(".").pop()!] }],
      });
      if (!path) return;
      await documentsPort().grantFileScope(path);
      await desktopFilePort().writeBytes(path, bytes);
      pageMessage.success(t("publishWechat.materials.exportSaved", { name: path.split(/[\\/]/).pop() }));
    } catch (e) {
      pageMessage.error(e instanceof PublishError ? failureText(e.failure) : messageOf(e));
    }
  };

  const downloadSelection = async () => {
    if (progress) return;
    const items = [...selection.values()];
    const chosen = await desktopFilePort().open({ directory: true, multiple: false });
    const folder = Array.isArray(chosen) ? chosen[0] : chosen;
    if (!folder) return;
    await documentsPort().grantDirScope(folder, false);
    const taken = new Set<string>();
    const failed = new Map<string, MaterialItem>();
    let firstError: string | null = null;
    let saved = 0;
    setProgress({ done: 0, total: items.length });
    for (const item of items) {
      try {
        const { bytes, name } = await download(item);
        await writeIntoFolder(folder, name, bytes, folderWriter, taken);
        saved++;
      } catch (e) {
        failed.set(item.mediaId, item);
        firstError ??= e instanceof PublishError ? failureText(e.failure) : messageOf(e);
      }
      setProgress({ done: saved + failed.size, total: items.length });
    }
    setProgress(null);
    setSelection(failed);
    if (failed.size === 0)
      pageMessage.success(translate("editor:publishWechat.materials.downloadedCount", { count: saved }));
    else if (saved > 0)
      pageMessage.warning(
        translate("editor:publishWechat.materials.downloadedPartial", { ok: saved, failed: failed.size }),
      );
    else pageMessage.error(firstError ?? "");
  };

  const pages = total !== null ? Math.max(1, Math.ceil(total / PAGE)) : null;
  const items = list.kind === "ok" ? list.items : [];
  const browse = props.mode === "browse";
  return (
    <Modal
      open
      width={960}
      centered
      title={browse ? t("publishWechat.materials.title") : t("publishWechat.materials.pickTitle")}
      onCancel={() => !progress && props.onClose()}
      className="wechat-materials"
      footer={
        browse ? (
          <Space>
            <span className="wechat-note">{t("publishWechat.materials.readOnlyNote")}</span>
            <Button
              disabled={selection.size === 0 || !!progress}
              type="primary"
              onClick={() => void downloadSelection()}
            >
              {t("publishWechat.materials.downloadToFolder")}
            </Button>
          </Space>
        ) : (
          [
            <Button key="cancel" onClick={props.onClose}>
              {t("publishWechat.panel.cancel")}
            </Button>,
            <Button key="next" type="primary" disabled={!picked} onClick={() => picked && props.onPick?.(picked)}>
              {t("publishWechat.panel.nextStep")}
            </Button>,
          ]
        )
      }
    >
      <div className="wechat-materials-head">
        {total !== null ? <span>{t("publishWechat.materials.total", { count: total })}</span> : null}
        {browse && list.kind === "ok" ? (
          <Space size="small">
            <Button
              size="small"
              onClick={() =>
                setSelection((c) => new Map([...c, ...items.filter(selectable).map((i) => [i.mediaId, i] as const)]))
              }
            >
              {t("publishWechat.materials.selectAll")}
            </Button>
            <Button size="small" disabled={selection.size === 0} onClick={() => setSelection(new Map())}>
              {t("publishWechat.materials.clearSelection")}
            </Button>
            {selection.size ? (
              <span>{t("publishWechat.materials.selectedCount", { count: selection.size })}</span>
            ) : null}
          </Space>
        ) : null}
      </div>
      {progress ? (
        <div className="wechat-note">
          {t("publishWechat.materials.downloading", progress)}
          <Progress percent={Math.round((progress.done / Math.max(1, progress.total)) * 100)} size="small" />
        </div>
      ) : null}
      {list.kind === "credentials" ? <CredentialsBlocker kind={list.blocker} /> : null}
      {list.kind === "failed" ? (
        <Alert
          type="error"
          showIcon
          message={list.text}
          action={
            <Button size="small" onClick={() => void load(page)}>
              {t("publishWechat.materials.retry")}
            </Button>
          }
        />
      ) : null}
      {list.kind === "reading" ? (
        <>
          <p className="wechat-note">
            {pages ? t("publishWechat.materials.readingPage", { page, pages }) : t("publishWechat.materials.reading")}
          </p>
          <div className="wechat-grid">
            {Array.from({ length: PAGE }, (_, i) => (
              <div key={i} className="wechat-cell placeholder">
                <span className="wechat-cell-frame" />
              </div>
            ))}
          </div>
        </>
      ) : null}
      {list.kind === "ok" && items.length === 0 ? (
        <Alert
          type="info"
          showIcon
          message={total ? t("publishWechat.materials.emptyPage") : t("publishWechat.materials.empty")}
        />
      ) : null}
      {list.kind === "ok" ? (
        <div className="wechat-grid">
          {items.map((item) =>
            browse ? (
              <MaterialCell key={item.mediaId || item.name} item={item} selected={selection.has(item.mediaId)}>
                {selectable(item) ? (
                  <>
                    <Checkbox
                      className="wechat-cell-check"
                      aria-label={t("publishWechat.materials.selectAria")}
                      checked={selection.has(item.mediaId)}
                      onChange={() => toggle(item)}
                    />
                    <Button size="small" className="wechat-cell-zoom" onClick={() => setPreview(item)}>
                      {t("publishWechat.materials.zoomLabel")}
                    </Button>
                  </>
                ) : null}
              </MaterialCell>
            ) : (
              <MaterialCell
                key={item.mediaId || item.name}
                item={item}
                selected={picked?.mediaId === item.mediaId}
                onClick={() => item.mediaId && item.url && setPicked(item)}
              />
            ),
          )}
        </div>
      ) : null}
      {pages && pages > 1 ? (
        <Pagination
          className="wechat-pager"
          size="small"
          current={page}
          pageSize={PAGE}
          total={total ?? 0}
          showSizeChanger={false}
          onChange={setPage}
        />
      ) : null}
      {preview?.url ? (
        <Image
          style={{ display: "none" }}
          src={wechatImageVariant(preview.url, "full")}
          referrerPolicy="no-referrer"
          preview={{
            open: true,
            onOpenChange: (open) => !open && setPreview(null),
            actionsRender: (node) => (
              <Space>
                {node}
                <Button onClick={() => void downloadOne(preview)}>{t("publishWechat.materials.exportOriginal")}</Button>
              </Space>
            ),
          }}
        />
      ) : null}
    </Modal>
  );
}

/** The library in browse mode while its flag is set. */
export function WechatMaterialsView() {
  const open = useMaterialsOpen();
  if (!open) return null;
  return <WechatMaterialsDialog mode="browse" onClose={closeMaterials} />;
}
