// Pieces the publishing dialogs share: following the settings dialog, the
// missing-credentials box with its way to the settings, and time labels.
import { Alert, Button } from "antd";
import dayjs from "dayjs";
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { translate } from "../i18n";
import { isSettingsOpen, openSettings, subscribeSettings } from "../ui/dialogs/stores";

/** Calls `onClosed` each time the settings dialog closes while the component is shown. */
export function useSettingsClosed(onClosed: () => void): void {
  const callback = useRef(onClosed);
  callback.current = onClosed;
  useEffect(() => {
    let open = isSettingsOpen();
    const unsubscribe = subscribeSettings(() => {
      const now = isSettingsOpen();
      if (open && !now) callback.current();
      open = now;
    });
    return () => void unsubscribe();
  }, []);
}

export function CredentialsBlocker({ kind }: { kind: "no-appid" | "no-secret" }) {
  const { t } = useTranslation("editor");
  return (
    <Alert
      type="error"
      showIcon
      message={t(`publishWechat.blocker.${kind}`)}
      description={t(`publishWechat.blockerHint.${kind}`)}
      action={
        <Button size="small" onClick={() => openSettings("wechat")}>
          {t("publishWechat.blocker.openSettings")}
        </Button>
      }
    />
  );
}

/** Today, yesterday or two days ago in words with the time; older dates as date and time. */
export function timeLabel(ms: number, now = Date.now()): string {
  const at = dayjs(ms);
  const days = dayjs(now).startOf("day").diff(at.startOf("day"), "day");
  const time = at.format("HH:mm");
  if (days === 0) return translate("editor:publishWechat.time.today", { time });
  if (days === 1) return translate("editor:publishWechat.time.yesterday", { time });
  if (days === 2) return translate("editor:publishWechat.time.twoDaysAgo", { time });
  return at.format("YYYY-MM-DD HH:mm");
}

export const shortDateTime = (ms: number) => dayjs(ms).format("YYYY-MM-DD HH:mm");
