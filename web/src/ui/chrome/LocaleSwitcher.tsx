import { Button, Dropdown, Tooltip } from "antd";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { chooseLanguage, isSupportedLanguage, LANGUAGE_NATIVE_NAMES, SUPPORTED_LANGUAGES } from "../../i18n";
import { useUiLanguage } from "../hooks/useUiLanguage";

export function LocaleSwitcher({ size }: { size?: "small" | "middle" | "large" }) {
  const { t } = useTranslation("common");
  const language = useUiLanguage();
  const [open, setOpen] = useState(false);
  const tooltip = t("localeSwitcher.tooltip");
  return (
    <Dropdown
      trigger={["click"]}
      open={open}
      onOpenChange={setOpen}
      menu={{
        selectable: true,
        selectedKeys: [language],
        items: SUPPORTED_LANGUAGES.map((code) => ({ key: code, label: LANGUAGE_NATIVE_NAMES[code] })),
        onClick: ({ key }) => {
          if (isSupportedLanguage(key) && key !== language) void chooseLanguage(key);
        },
      }}
    >
      <Tooltip title={open ? "" : tooltip} placement="bottom">
        <Button type="text" size={size} aria-label={tooltip}>
          {LANGUAGE_NATIVE_NAMES[language]}
        </Button>
      </Tooltip>
    </Dropdown>
  );
}
