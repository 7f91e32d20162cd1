// The top bar: the product heading with the left panel's toggle, the menu
// bar (a drop-down button on narrow windows), the right extras and the
// language switch.
import { Button, ConfigProvider, Dropdown, Layout, Menu, Tooltip, type MenuProps } from "antd";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { updatesPort } from "../../ports/updates";
import { IconFont } from "../../ui/chrome/IconFont";
import { LocaleSwitcher } from "../../ui/chrome/LocaleSwitcher";

export interface SiteHeaderProps {
  items: NonNullable<MenuProps["items"]>;
  onMenuClick?: MenuProps["onClick"];
  leftExtra?: ReactNode;
  rightExtra?: ReactNode;
  showLocale?: boolean;
  headerRef?: (element: HTMLElement | null) => void;
}

const HEADER_THEME = {
  components: {
    Layout: { headerHeight: 56 },
    Menu: {
      itemColor: "var(--color-text-secondary)",
      itemHoverColor: "var(--color-primary)",
      itemSelectedColor: "var(--color-primary)",
      horizontalItemHoverColor: "var(--color-primary)",
      horizontalItemSelectedColor: "var(--color-primary)",
      itemPaddingInline: 12,
      itemMarginInline: 2,
    },
  },
};

export function SiteHeader({
  items,
  onMenuClick,
  leftExtra,
  rightExtra,
  showLocale = true,
  headerRef,
}: SiteHeaderProps) {
  const { t } = useTranslation("layout");
  return (
    <ConfigProvider theme={HEADER_THEME}>
      <Layout.Header
        ref={headerRef}
        role="banner"
        aria-label={t("header.ariaLabel")}
        className="site-header"
        style={{
          display: "flex",
          alignItems: "center",
          gap: 12,
          padding: "0 16px",
          background: "var(--color-bg-container)",
          borderBottom: "1px solid var(--color-border-secondary)",
          lineHeight: "normal",
        }}
      >
        <div className="site-header__leading">
          <h1 className="site-header__title">{t("header.title")}</h1>
          {leftExtra ? <div className="site-header__left-extra">{leftExtra}</div> : null}
        </div>
        <Dropdown trigger={["click"]} menu={{ items, onClick: onMenuClick }}>
          <Button
            type="text"
            className="site-header__mobile-menu"
            aria-label={t("header.openNavigation")}
            icon={<IconFont type="mdicon-caidan" />}
          />
        </Dropdown>
        <Menu
          className="site-header__menu"
          mode="horizontal"
          selectable={false}
          items={items}
          onClick={onMenuClick}
          // The menu fills the bar's height, its entries in the middle of it.
          style={{ flex: 1, minWidth: 0, lineHeight: "54px", borderBottom: "none", background: "transparent" }}
        />
        <div className="site-header__right">
          {rightExtra}
          {showLocale ? <LocaleSwitcher size="small" /> : null}
        </div>
      </Layout.Header>
    </ConfigProvider>
  );
}

export interface FrameHeaderProps {
  menu: { items: SiteHeaderProps["items"]; onClick: NonNullable<SiteHeaderProps["onMenuClick"]> };
  headerRef(element: HTMLElement | null): void;
  leftVisible: boolean;
  onToggleLeft(button: HTMLElement): void;
  /** The theme button shows while the editor (not an image) is in view. */
  themeButton: boolean;
  onToggleRight(button: HTMLElement): void;
  onPreloadRight(): void;
}

/** The frame's top bar: the left panel's toggle on the left, the theme panel's button on the right. */
export function FrameHeader({
  menu,
  headerRef,
  leftVisible,
  onToggleLeft,
  themeButton,
  onToggleRight,
  onPreloadRight,
}: FrameHeaderProps) {
  const { t } = useTranslation("layout");
  const leftLabel = leftVisible ? t("header.collapseSider") : t("header.expandSider");
  const { UpdateStatusButton } = updatesPort();
  return (
    <SiteHeader
      items={menu.items}
      onMenuClick={menu.onClick}
      headerRef={headerRef}
      leftExtra={
        <Tooltip title={leftLabel} placement="bottom">
          <Button
            type="text"
            aria-label={leftLabel}
            data-panel-toggle="leftSider"
            onClick={(e) => onToggleLeft(e.currentTarget)}
            icon={
              <IconFont
                type="mdicon-arrow-right"
                className={leftVisible ? "app-sider-toggle app-sider-toggle--flipped" : "app-sider-toggle"}
              />
            }
          />
        </Tooltip>
      }
      rightExtra={
        <>
          {UpdateStatusButton ? <UpdateStatusButton /> : null}
          {themeButton ? (
            <Tooltip title={t("header.themeSelect")} placement="bottom">
              <Button
                type="text"
                aria-label={t("header.themeSelect")}
                onMouseEnter={onPreloadRight}
                onFocus={onPreloadRight}
                onClick={(e) => onToggleRight(e.currentTarget)}
                icon={<IconFont type="mdicon-zhuti" />}
              />
            </Tooltip>
          ) : null}
        </>
      }
    />
  );
}
