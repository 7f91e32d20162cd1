import { Flex, Skeleton, Spin, Typography } from "antd";
import type { CSSProperties } from "react";
import { useTranslation } from "react-i18next";

export function WaitingLine({ label }: { label?: string }) {
  return (
    <Typography.Text type="secondary" className="waiting-line" style={{ fontSize: 12 }}>
      {label}
    </Typography.Text>
  );
}

export function WaitingBlock({
  label,
  size,
  style,
}: {
  label?: string;
  size?: "small" | "default" | "large";
  style?: CSSProperties;
}) {
  return (
    <Flex vertical align="center" justify="center" gap={14} style={{ paddingTop: 28, paddingBottom: 32, ...style }}>
      <Spin size={size} />
      <WaitingLine label={label} />
    </Flex>
  );
}

/** The fallback of lazily loaded panels. */
export function WaitingNote() {
  const { t } = useTranslation("common");
  return (
    <Flex vertical gap={8} style={{ padding: 16 }}>
      <Skeleton active />
      <WaitingLine label={t("loading")} />
    </Flex>
  );
}
