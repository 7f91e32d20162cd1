import { Tooltip } from "antd";
import { useTranslation } from "react-i18next";
import { IconFont } from "./IconFont";

export interface SiderEdgeToggleProps {
  collapsed: boolean;
  position: "left" | "right";
  onToggle(): void;
}

export function SiderEdgeToggle({ collapsed, position, onToggle }: SiderEdgeToggleProps) {
  const { t } = useTranslation("layout");
  const label = collapsed ? t("sider.edgeExpand") : t("sider.edgeCollapse");
  const flip = (collapsed && position === "left") || (!collapsed && position === "right");
  const glyph = <IconFont type="mdicon-zuojiantou" className={flip ? "sbe-icon--flip" : undefined} />;
  const placement = position === "left" ? "right" : "left";
  if (collapsed) {
    return (
      <Tooltip title={label} placement={placement}>
        <button
          type="button"
          aria-label={label}
          className={`sbe-hot sbe-hot--${position}`}
          data-panel-toggle={position === "left" ? "leftSider" : undefined}
          style={{ zIndex: 800 }}
          onClick={onToggle}
        >
          <span className="sbe-capsule sbe-hot__face" aria-hidden="true">
            {glyph}
          </span>
        </button>
      </Tooltip>
    );
  }
  return (
    <Tooltip title={label} placement={placement}>
      <button
        type="button"
        aria-label={label}
        className={`sbe-capsule sbe-handle sbe-handle--${position} sbe-handle--straddle`}
        style={{ zIndex: 800 }}
        onClick={onToggle}
      >
        {glyph}
      </button>
    </Tooltip>
  );
}
