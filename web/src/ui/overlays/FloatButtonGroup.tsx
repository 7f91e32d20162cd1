import { Button, Popconfirm, Tooltip } from "antd";
import type { ButtonProps } from "antd";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Z_INDEX_FLOAT_BUTTONS } from "./zIndex";

export interface FloatButtonItem {
  key: string;
  icon: ReactNode;
  tooltip: string;
  type?: ButtonProps["type"];
  primary?: boolean;
  onClick(): void;
  confirm?: { title: ReactNode; description?: ReactNode };
}

export function FloatButtonGroup({
  items,
  visible = true,
  className = "",
}: {
  items: FloatButtonItem[];
  visible?: boolean;
  className?: string;
}) {
  const { t } = useTranslation("common");
  return (
    <div
      className={className ? `float-button-group ${className}` : "float-button-group"}
      style={{ opacity: visible ? 1 : 0, pointerEvents: visible ? "auto" : "none", zIndex: Z_INDEX_FLOAT_BUTTONS }}
    >
      {items.map((item) => {
        const type = item.type ?? (item.primary ? "primary" : "default");
        const button = (
          <Button
            shape="circle"
            size="large"
            type={type}
            icon={item.icon}
            aria-label={item.tooltip}
            onClick={item.confirm ? undefined : item.onClick}
          />
        );
        return (
          <Tooltip key={item.key} title={item.tooltip} placement="left">
            {item.confirm ? (
              <Popconfirm
                placement="left"
                title={item.confirm.title}
                description={item.confirm.description}
                okText={t("ok")}
                cancelText={t("cancel")}
                okButtonProps={{ danger: true }}
                onConfirm={item.onClick}
              >
                {button}
              </Popconfirm>
            ) : (
              button
            )}
          </Tooltip>
        );
      })}
    </div>
  );
}
