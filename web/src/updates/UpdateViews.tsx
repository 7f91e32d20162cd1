// The update flow's views: the status-bar button, the update dialog and the
// About dialog with its update row.
import { Button, Descriptions, Modal, Space, Typography } from "antd";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { closeAbout, useAboutOpen } from "../ui/dialogs/stores";
import { useObservable, type UpdateStatus } from "./store";
import type { ManualCheckResult } from "./runtime";
import { errorDetail } from "./updater";

export interface UpdateViewsDeps {
  status: { get(): UpdateStatus; subscribe(l: () => void): () => void };
  dialogOpen: { get(): boolean; set(v: boolean): void; subscribe(l: () => void): () => void };
  featureEnabled(): boolean;
  appVersion: string;
  updateAndRestart(): Promise<void>;
  dismiss(): void;
  runManualCheck(): Promise<ManualCheckResult>;
}

const MB = 1024 * 1024;
const mb = (bytes: number) => (bytes / MB).toFixed(1);

export function downloadPercent(received: number, total: number | null): number | null {
  if (total === null || total <= 0) return null;
  return Math.min(100, Math.floor((received / total) * 100));
}

export function createUpdateViews(deps: UpdateViewsDeps) {
  function UpdateStatusButton() {
    const { t } = useTranslation();
    const status = useObservable(deps.status);
    if (!deps.featureEnabled()) return null;
    let label: string | null = null;
    if (status.phase === "available" && status.available)
      label = t("layout:update.buttonAvailable", { version: status.available.version });
    else if (status.phase === "downloading") {
      const percent = downloadPercent(status.receivedBytes, status.totalBytes);
      label =
        percent === null
          ? t("layout:update.buttonDownloadingBytes", { mb: mb(status.receivedBytes) })
          : t("layout:update.buttonDownloading", { percent });
    } else if (status.phase === "ready") label = t("layout:update.buttonRestart");
    else if (status.phase === "error") label = t("layout:update.buttonError");
    if (label === null) return null;
    return (
      <Button
        type="link"
        size="small"
        data-update-status={status.phase}
        onClick={() => (status.phase === "ready" ? void deps.updateAndRestart() : deps.dialogOpen.set(true))}
      >
        {label}
      </Button>
    );
  }

  function UpdateDialog() {
    const { t } = useTranslation();
    const status = useObservable(deps.status);
    const open = useObservable(deps.dialogOpen);
    const close = () => deps.dialogOpen.set(false);
    const run = () => {
      close();
      void deps.updateAndRestart();
    };
    const primary =
      status.phase === "downloading"
        ? null
        : status.phase === "ready"
          ? t("layout:update.restart")
          : status.phase === "error"
            ? t("layout:update.retry")
            : status.available
              ? t("layout:update.updateAndRestart")
              : null;
    const errorTitle = {
      download: "layout:update.downloadFailed",
      install: "layout:update.installFailed",
      check: "layout:update.checkFailed",
    };
    return (
      <Modal open={open} width={480} title={t("layout:update.dialogTitle")} footer={null} onCancel={close}>
        {status.available ? (
          <>
            <Typography.Title level={5}>
              {t("layout:update.newVersion", { version: status.available.version })}
            </Typography.Title>
            <div>{t("layout:update.currentVersion", { version: deps.appVersion })}</div>
            <Typography.Text strong>{t("layout:update.notesTitle")}</Typography.Text>
            <div style={{ whiteSpace: "pre-wrap", maxHeight: 240, overflowY: "auto" }}>
              {status.available.notes ?? t("layout:update.noNotes")}
            </div>
          </>
        ) : (
          <div>{t("layout:update.upToDate")}</div>
        )}
        {status.phase === "downloading" ? (
          <div data-testid="update-progress">
            {status.totalBytes
              ? t("layout:update.progress", { downloaded: mb(status.receivedBytes), total: mb(status.totalBytes) })
              : t("layout:update.progressBytes", { downloaded: mb(status.receivedBytes) })}
          </div>
        ) : null}
        {status.phase === "error" && status.errorStage ? (
          <div role="alert">
            <Typography.Text type="danger">{t(errorTitle[status.errorStage])}</Typography.Text>
            <div style={{ whiteSpace: "pre-wrap" }}>{errorDetail(status.errorMessage ?? "")}</div>
          </div>
        ) : null}
        <Space style={{ marginTop: 16, justifyContent: "flex-end", width: "100%" }}>
          <Button
            onClick={() => {
              deps.dismiss();
              close();
            }}
          >
            {t("layout:update.later")}
          </Button>
          {primary ? (
            <Button type="primary" onClick={run}>
              {primary}
            </Button>
          ) : null}
        </Space>
      </Modal>
    );
  }

  function UpdateAboutRow() {
    const { t } = useTranslation();
    const status = useObservable(deps.status);
    const [check, setCheck] = useState<ManualCheckResult | "running" | null>(null);
    if (!deps.featureEnabled()) return null;
    if (status.available) {
      return (
        <Button
          type="link"
          size="small"
          onClick={() => {
            closeAbout();
            deps.dialogOpen.set(true);
          }}
        >
          {t("layout:update.newVersion", { version: status.available.version })}
        </Button>
      );
    }
    if (check === "running") return <span>{t("layout:update.checking")}</span>;
    if (check?.kind === "upToDate") return <span>{t("layout:update.upToDate")}</span>;
    if (check?.kind === "failed")
      return (
        <Typography.Text type="danger" title={errorDetail(check.message)}>
          {t("layout:update.checkFailed")}
        </Typography.Text>
      );
    return (
      <Button
        type="link"
        size="small"
        onClick={() => {
          setCheck("running");
          void deps.runManualCheck().then(setCheck);
        }}
      >
        {t("layout:update.check")}
      </Button>
    );
  }

  function AboutDialog() {
    const { t } = useTranslation();
    const open = useAboutOpen();
    return (
      <Modal open={open} width={400} title={t("layout:menu.about")} footer={null} onCancel={closeAbout}>
        <Typography.Title level={4}>ravloMD</Typography.Title>
        <Descriptions column={1} size="small">
          <Descriptions.Item label={t("layout:about.fullName")}>ravlor Markdown Editor</Descriptions.Item>
          <Descriptions.Item label={t("layout:about.version")}>{deps.appVersion}</Descriptions.Item>
          <Descriptions.Item label={t("layout:about.updates")}>
            <UpdateAboutRow />
          </Descriptions.Item>
          <Descriptions.Item label={t("layout:about.edition")}>{t("layout:about.desktop")}</Descriptions.Item>
        </Descriptions>
      </Modal>
    );
  }

  return { UpdateStatusButton, UpdateDialog, AboutDialog, UpdateAboutRow };
}
