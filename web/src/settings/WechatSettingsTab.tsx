// The WeChat tab: the AppID (a preference), the AppSecret (only ever in the
// system keyring, the input always empty), the connection test and the
// publishing options.
import { Button, Input, Space, Switch, Tag } from "antd";
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { wechatSecrets } from "../publishing/credentials";
import { failureText, PublishError } from "../publishing/failures";
import { wechatClient } from "../publishing/session";
import { WECHAT_HOSTS } from "../publishing/wechatHosts";
import { openExternal } from "../ui/platform/linkOpener";
import { SettingRow, SettingsHeading } from "./SettingRow";
import { useRecordPreference } from "./usePreference";

type TestState = { kind: "idle" } | { kind: "running" } | { kind: "ok" } | { kind: "failed"; text: string };

const messageOf = (e: unknown) =>
  e instanceof PublishError ? failureText(e.failure) : e instanceof Error ? e.message : String(e);

export function WechatSettingsTab() {
  const { t } = useTranslation("editor");
  const { t: tShell } = useTranslation("shell");
  const [wechat, write] = useRecordPreference("wechatPublish");
  const [appidText, setAppidText] = useState<string | null>(null);
  const [secret, setSecret] = useState("");
  const [stored, setStored] = useState(false);
  const [secretError, setSecretError] = useState<string | null>(null);
  const [test, setTest] = useState<TestState>({ kind: "idle" });
  const [author, setAuthor] = useState<string | null>(null);
  const appid = wechat.appid.trim();

  const refreshStored = useCallback(async (id: string) => setStored(!!(id && (await wechatSecrets.get(id)))), []);
  useEffect(() => {
    void refreshStored(appid);
  }, [appid, refreshStored]);

  const saveAppid = (): string => {
    if (appidText === null) return appid;
    const next = appidText.trim();
    setAppidText(null);
    if (next !== wechat.appid) write({ appid: next });
    return next;
  };

  /** Stores a typed secret for the AppID; false when the keyring refused it. */
  const saveSecret = async (id: string): Promise<boolean> => {
    const value = secret;
    if (!value || !id) return true;
    try {
      await wechatSecrets.set(id, value);
      setSecret("");
      setSecretError(null);
      await refreshStored(id);
      return true;
    } catch (e) {
      setSecretError(t("publishWechat.settings.secretSaveFailed", { msg: messageOf(e) }));
      return false;
    }
  };

  const runTest = async () => {
    const id = saveAppid();
    if (!id) return setTest({ kind: "failed", text: t("publishWechat.settings.appidRequired") });
    if (!(await saveSecret(id))) return setTest({ kind: "idle" });
    const saved = await wechatSecrets.get(id);
    if (!saved) return setTest({ kind: "failed", text: t("publishWechat.settings.secretRequired") });
    setTest({ kind: "running" });
    try {
      await wechatClient.testCredentials({ appid: id, secret: saved });
      setTest({ kind: "ok" });
    } catch (e) {
      setTest({ kind: "failed", text: messageOf(e) });
    }
  };

  return (
    <div className="settings-tab" data-testid="settings-wechat">
      <SettingsHeading>{tShell("settings.wechat.title")}</SettingsHeading>
      <p className="settings-intro">{t("publishWechat.settings.intro")}</p>
      <Space className="settings-intro">
        <a onClick={() => void openExternal(WECHAT_HOSTS.consoleSite)}>{t("publishWechat.site.console")}</a>
        <a onClick={() => void openExternal(WECHAT_HOSTS.developerSite)}>{t("publishWechat.site.developer")}</a>
      </Space>
      <SettingRow label={t("publishWechat.settings.appid")}>
        <Input
          size="small"
          value={appidText ?? wechat.appid}
          placeholder="wx1234567890abcdef"
          onChange={(e) => setAppidText(e.target.value)}
          onBlur={() => {
            saveAppid();
            setTest({ kind: "idle" });
          }}
          data-testid="wechat-appid"
        />
      </SettingRow>
      <SettingRow label={t("publishWechat.settings.secret")} hint={secretError ?? undefined}>
        <Space size="small">
          <Input.Password
            size="small"
            value={secret}
            autoComplete="off"
            placeholder={stored ? t("publishWechat.settings.secretSaved") : t("publishWechat.settings.secretEmpty")}
            onChange={(e) => setSecret(e.target.value)}
            onBlur={() => void saveSecret(appid)}
            visibilityToggle={false}
            data-testid="wechat-secret"
          />
          <Button
            size="small"
            disabled={!stored}
            onClick={async () => {
              try {
                await wechatSecrets.remove(appid);
              } catch (e) {
                setSecretError(messageOf(e));
              }
              await refreshStored(appid);
            }}
          >
            {t("publishWechat.settings.secretForget")}
          </Button>
        </Space>
      </SettingRow>
      <SettingRow label={t("publishWechat.settings.test")}>
        <Space size="small">
          {test.kind === "ok" ? <Tag color="green">{t("publishWechat.settings.testOk")}</Tag> : null}
          {test.kind === "failed" ? <span className="settings-test-failed">{test.text}</span> : null}
          <Button
            size="small"
            loading={test.kind === "running"}
            onClick={() => void runTest()}
            data-testid="wechat-test"
          >
            {t("publishWechat.settings.test")}
          </Button>
        </Space>
      </SettingRow>
      <SettingRow label={t("publishWechat.settings.defaultAuthor")}>
        <Input
          size="small"
          value={author ?? wechat.defaultAuthor}
          onChange={(e) => setAuthor(e.target.value)}
          onBlur={() => {
            if (author === null) return;
            write({ defaultAuthor: author.trim() });
            setAuthor(null);
          }}
        />
      </SettingRow>
      <SettingRow
        label={t("publishWechat.settings.overwriteLastDraft")}
        hint={t("publishWechat.settings.overwriteLastDraftDesc")}
      >
        <Switch checked={wechat.overwriteLastDraft} onChange={(v) => write({ overwriteLastDraft: v })} />
      </SettingRow>
      <SettingRow
        label={t("publishWechat.settings.allowExternalImages")}
        hint={t("publishWechat.settings.allowExternalImagesDesc")}
      >
        <Switch checked={wechat.allowExternalImages} onChange={(v) => write({ allowExternalImages: v })} />
      </SettingRow>
    </div>
  );
}
