// The bell in the status bar: the unread count and the list of kept notices.
import { Badge, Button, Divider, Popover, Typography } from "antd";
import dayjs from "dayjs";
import { useEffect, useState, useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import { IconFont } from "../chrome/IconFont";
import { noticeCenter } from "./index";
import type { NoticeLevel, NoticeRecord } from "./noticeCenter";

const DOT_STATUS: Record<NoticeLevel, "success" | "warning" | "error" | "default"> = {
  success: "success",
  warning: "warning",
  error: "error",
  info: "default",
};

function NoticeRow({ record, first }: { record: NoticeRecord; first: boolean }) {
  const { t } = useTranslation("common");
  return (
    <div
      data-notice-row={record.id}
      style={{
        display: "flex",
        gap: 8,
        padding: "8px 0",
        borderTop: first ? undefined : "1px solid var(--color-border-secondary)",
      }}
    >
      <Badge status={DOT_STATUS[record.level]} />
      <div style={{ flex: 1, minWidth: 0 }}>
        <div style={{ display: "flex", alignItems: "center", gap: 6 }}>
          <span style={{ fontSize: 12, flex: 1 }}>{record.title}</span>
          <Typography.Text type="secondary" style={{ fontSize: 11 }}>
            {dayjs(record.at).format("HH:mm")}
          </Typography.Text>
          <Button
            type="text"
            size="small"
            aria-label={t("notice.clearOne")}
            title={t("notice.clearOne")}
            icon={<IconFont type="mdicon-shanchu" style={{ fontSize: 12 }} />}
            onClick={() => noticeCenter.remove(record.id)}
          />
        </div>
        {record.description !== undefined && record.description !== null && record.description !== "" ? (
          <Typography.Text type="secondary" style={{ fontSize: 11, wordBreak: "break-all", display: "block" }}>
            {record.description}
          </Typography.Text>
        ) : null}
        {record.actions?.length ? (
          <div style={{ display: "flex", flexWrap: "wrap", gap: 4 }}>
            {record.actions.map((action, i) => (
              <Button key={i} type="link" size="small" style={{ padding: 0 }} onClick={() => void action.run()}>
                {action.label}
              </Button>
            ))}
          </div>
        ) : null}
      </div>
    </div>
  );
}

export function NoticeBell() {
  const { t } = useTranslation("common");
  const snapshot = useSyncExternalStore(noticeCenter.subscribe, noticeCenter.getSnapshot, noticeCenter.getSnapshot);
  const [open, setOpen] = useState(false);

  useEffect(() => {
    if (open && snapshot.unread > 0) noticeCenter.markAllRead();
  }, [open, snapshot]);

  const content = (
    <div style={{ width: 320 }}>
      <div style={{ display: "flex", alignItems: "center", justifyContent: "space-between" }}>
        <strong style={{ fontSize: 13 }}>{t("notice.title")}</strong>
        {snapshot.records.length > 0 ? (
          <Button type="link" size="small" onClick={() => noticeCenter.clearAll()}>
            {t("notice.clear")}
          </Button>
        ) : null}
      </div>
      <Divider style={{ margin: "8px 0" }} />
      {snapshot.records.length === 0 ? (
        <Typography.Text type="secondary" style={{ fontSize: 12, display: "block", padding: "12px 0" }}>
          {t("notice.empty")}
        </Typography.Text>
      ) : (
        <div style={{ maxHeight: 320, overflowY: "auto" }}>
          {snapshot.records.map((record, i) => (
            <NoticeRow key={record.id} record={record} first={i === 0} />
          ))}
        </div>
      )}
    </div>
  );

  return (
    <Popover content={content} trigger="click" placement="topRight" open={open} onOpenChange={setOpen}>
      <Button
        type="text"
        aria-label={t("notice.title")}
        style={{ height: 22, padding: "0 6px", color: "var(--color-text-tertiary)" }}
      >
        <Badge count={snapshot.unread} size="small">
          <IconFont type="mdicon-tongzhi" style={{ fontSize: 14 }} />
        </Badge>
      </Button>
    </Popover>
  );
}
