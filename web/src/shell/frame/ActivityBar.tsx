// The column at the left edge of the left panel: one button per activity
// group, choosing what the left panel shows, and the settings below them.
import { Tooltip } from "antd";
import { Fragment } from "react";
import { useTranslation } from "react-i18next";
import { IconFont } from "../../ui/chrome/IconFont";
import { openSettings } from "../../ui/dialogs/stores";
import { filterByFeature } from "../../ui/platform/featurePolicy";
import { ACTIVITY_GROUPS, groupOfTab, type ActivityGroupId, type LeftTab } from "./panelState";

const GROUP_ICONS: Record<ActivityGroupId, string> = {
  explorer: "mdicon-wendang",
  search: "mdicon-sousuo",
  outline: "mdicon-biaoti",
  help: "mdicon-tishi",
};

export interface ActivityBarProps {
  leftTab: LeftTab;
  onActivateGroup(group: ActivityGroupId): void;
  onToggleCollapsed(): void;
  onRecordTrigger(element: HTMLElement): void;
}

export function ActivityBar({ leftTab, onActivateGroup, onToggleCollapsed, onRecordTrigger }: ActivityBarProps) {
  const { t } = useTranslation();
  const activeGroup = groupOfTab(leftTab);
  return (
    <nav className="activity-bar" aria-label={t("layout:activityBar.ariaLabel")} style={{ width: 48 }}>
      <div className="activity-bar__region activity-bar__region--main">
        {filterByFeature(ACTIVITY_GROUPS).map((group) => {
          const active = group.id === activeGroup;
          const label = t(group.labelKey);
          return (
            <Fragment key={group.id}>
              {group.dividerBefore ? <div className="activity-bar__divider" role="separator" /> : null}
              <Tooltip title={label} placement="right">
                <button
                  type="button"
                  className={active ? "activity-bar__item activity-bar__item--active" : "activity-bar__item"}
                  aria-label={label}
                  aria-pressed={active}
                  data-activity-group={group.id}
                  onClick={(e) => {
                    if (!active) return onActivateGroup(group.id);
                    onRecordTrigger(e.currentTarget);
                    onToggleCollapsed();
                  }}
                >
                  <IconFont type={GROUP_ICONS[group.id]} />
                </button>
              </Tooltip>
            </Fragment>
          );
        })}
      </div>
      <div className="activity-bar__region activity-bar__region--bottom">
        <Tooltip title={t("layout:activityBar.settings")} placement="right">
          <button
            type="button"
            className="activity-bar__item activity-bar__item--host"
            aria-label={t("layout:activityBar.settings")}
            onClick={() => openSettings()}
          >
            <IconFont type="mdicon-shezhi" />
          </button>
        </Tooltip>
      </div>
    </nav>
  );
}
