// The copy format, the zen-mode layout and the system integration tabs.
import { Button, Segmented, Switch } from "antd";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { updatePreferences, type ZenVisibility } from "../preferences/preferences";
import { isFeatureEnabled } from "../ui/platform/featurePolicy";
import {
  makeDefaultHandler,
  openDefaultAppsSettings,
  readDefaultHandlerState,
  type DefaultHandlerState,
} from "./defaultHandler";
import { PreferenceChoice, PreferenceSwitch, SettingRow, SettingsHeading } from "./SettingRow";
import { usePreference, useRecordPreference } from "./usePreference";

export function ClipboardSettingsTab() {
  const { t } = useTranslation("shell");
  return (
    <div className="settings-tab" data-testid="settings-clipboard">
      <SettingsHeading>{t("settings.clipboard.title")}</SettingsHeading>
      <SettingRow label={t("settings.clipboard.format")} hint={t("settings.clipboard.formatHint")}>
        <PreferenceChoice
          name="clipboardCopyFormat"
          same={(a, b) => !b || a === b}
          options={[
            { value: "markdown", label: "Markdown" },
            { value: "plain", label: t("settings.clipboard.plain") },
          ]}
        />
      </SettingRow>
    </div>
  );
}

const ZEN_FIELDS = ["topBar", "tabBar", "toolbar", "rightSider", "leftSider"] as const;

export function ZenModeSettingsTab() {
  const { t } = useTranslation("shell");
  const [zen, write] = useRecordPreference("zenMode");
  const choices = [
    { value: "follow", label: t("settings.zenMode.follow") },
    { value: "show", label: t("settings.zenMode.show") },
    { value: "hide", label: t("settings.zenMode.hide") },
  ];
  return (
    <div className="settings-tab" data-testid="settings-zen">
      <SettingsHeading>{t("settings.zenMode.title")}</SettingsHeading>
      {ZEN_FIELDS.map((field) => (
        <SettingRow key={field} label={t(`settings.zenMode.${field}`)} hint={t(`settings.zenMode.${field}Hint`)}>
          <Segmented
            size="small"
            value={zen[field]}
            onChange={(v) => write({ [field]: v as ZenVisibility })}
            options={choices}
          />
        </SettingRow>
      ))}
      <SettingRow label={t("settings.zenMode.fullscreen")} hint={t("settings.zenMode.fullscreenHint")}>
        <Switch checked={zen.fullscreen} onChange={(v) => write({ fullscreen: v })} />
      </SettingRow>
    </div>
  );
}

function DefaultHandlerRow() {
  const { t } = useTranslation("shell");
  const [state, setState] = useState<DefaultHandlerState | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    let alive = true;
    void readDefaultHandlerState().then((s) => alive && setState(s));
    return () => {
      alive = false;
    };
  }, []);

  let text = "";
  let action = null;
  if (state?.state === "alreadyDefault") text = t("settings.integration.alreadyDefault");
  else if (state?.state === "notDefault") {
    text = t("settings.integration.notDefault");
    action = (
      <Button
        type="primary"
        loading={busy}
        onClick={async () => {
          setBusy(true);
          setState(await makeDefaultHandler());
          setBusy(false);
        }}
      >
        {t("settings.integration.setDefault")}
      </Button>
    );
  } else if (state?.state === "needsUserAction") {
    text = t("settings.integration.needsUserAction", { app: state.current });
    action = (
      <Button onClick={() => void openDefaultAppsSettings()}>{t("settings.integration.openSystemSettings")}</Button>
    );
  } else if (state?.state === "unsupported") {
    text =
      state.reason === "notInstalled" ? t("settings.integration.notInstalled") : t("settings.integration.readFailed");
  }
  return (
    <SettingRow
      label={t("settings.integration.fileAssociation")}
      hint={
        <span
          data-testid="default-handler-status"
          data-state={state ? `${state.state}${"reason" in state ? ":" + state.reason : ""}` : "loading"}
        >
          {text}
        </span>
      }
      testId="default-handler-row"
    >
      {action}
    </SettingRow>
  );
}

export function IntegrationSettingsTab() {
  const { t } = useTranslation("shell");
  const [closeAction, setCloseAction] = usePreference("closeAction");
  return (
    <div className="settings-tab" data-testid="settings-integration">
      <SettingsHeading>{t("settings.integration.title")}</SettingsHeading>
      <DefaultHandlerRow />
      <SettingRow label={t("settings.integration.closeAction")} hint={t("settings.integration.closeActionHint")}>
        <Segmented
          size="small"
          value={closeAction ?? "ask"}
          onChange={(v) => {
            const next = v === "ask" ? undefined : (v as "minimizeToTray" | "quit");
            setCloseAction(next);
            updatePreferences({ closeAction: next });
          }}
          options={[
            { value: "ask", label: t("settings.integration.closeAsk") },
            { value: "minimizeToTray", label: t("settings.integration.closeMinimize") },
            { value: "quit", label: t("settings.integration.closeQuit") },
          ]}
        />
      </SettingRow>
      {isFeatureEnabled("doc.realFile") ? (
        <>
          <SettingRow label={t("settings.integration.saveMode")} hint={t("settings.integration.saveModeHint")}>
            <PreferenceChoice
              name="desktopSaveMode"
              options={[
                { value: "manual", label: t("settings.integration.saveManual") },
                { value: "auto", label: t("settings.integration.saveAuto") },
              ]}
            />
          </SettingRow>
          <SettingRow label={t("settings.integration.keepBackups")} hint={t("settings.integration.keepBackupsHint")}>
            <PreferenceSwitch name="keepDesktopBackups" />
          </SettingRow>
          <SettingRow
            label={t("settings.integration.updateTelemetry")}
            hint={t("settings.integration.updateTelemetryHint")}
          >
            <PreferenceSwitch name="updateTelemetry" />
          </SettingRow>
        </>
      ) : null}
    </div>
  );
}
