// The two floating buttons beside the theme panel: close it, and open the web
// theme designer (offered only while a document, not an image, is shown).
import { useTranslation } from "react-i18next";
import type { ThemeFloatButtonsProps } from "../../ports/preferences";
import { FloatButtonGroup, type FloatButtonItem } from "../../ui/overlays/FloatButtonGroup";

export function ThemeFloatButtons({ visible, onClose, onCustomize, showCustomize }: ThemeFloatButtonsProps) {
  const { t } = useTranslation("theme");
  const items: FloatButtonItem[] = [
    { key: "close", icon: <span className="mdicon-close" />, tooltip: t("floatBtn.close"), onClick: onClose },
  ];
  if (showCustomize)
    items.push({
      key: "customize",
      icon: <span className="mdicon-zhuti" />,
      tooltip: t("floatBtn.customize"),
      primary: true,
      onClick: onCustomize,
    });
  return <FloatButtonGroup className="theme-float-buttons" visible={visible} items={items} />;
}
