// The settings dialog: six tabs over the preference record. Its open state
// and remembered tab are the shell's settings store; its contents are
// discarded when it closes.
import { Modal, Tabs } from "antd";
import type { ComponentType } from "react";
import { useTranslation } from "react-i18next";
import { closeSettings, setSettingsTab, useSettingsOpen, useSettingsTab } from "../ui/dialogs/stores";
import { isFeatureEnabled, type FeatureId } from "../ui/platform/featurePolicy";
import { EditorSettingsTab } from "./EditorSettingsTab";
import { AiSettingsTab } from "./FeatureSettingsTabs";
import { ClipboardSettingsTab, IntegrationSettingsTab, ZenModeSettingsTab } from "./OtherSettingsTabs";
import { WechatSettingsTab } from "./WechatSettingsTab";
import "./settings.css";

export interface SettingsTabDef {
  key: string;
  labelKey: string;
  feature?: FeatureId;
  Content: ComponentType;
}

export const SETTINGS_TABS: readonly SettingsTabDef[] = [
  { key: "editor", labelKey: "settings.tabs.editor", Content: EditorSettingsTab },
  { key: "clipboard", labelKey: "settings.tabs.clipboard", Content: ClipboardSettingsTab },
  { key: "zenMode", labelKey: "settings.tabs.zenMode", Content: ZenModeSettingsTab },
  {
    key: "integration",
    labelKey: "settings.tabs.integration",
    feature: "app.systemIntegration",
    Content: IntegrationSettingsTab,
  },
  { key: "ai", labelKey: "settings.tabs.ai", Content: AiSettingsTab },
  { key: "wechat", labelKey: "settings.tabs.wechat", feature: "publish.wechat", Content: WechatSettingsTab },
];

export function SettingsPanel() {
  const { t } = useTranslation("shell");
  const open = useSettingsOpen();
  const active = useSettingsTab();
  const tabs = SETTINGS_TABS.filter((tab) => !tab.feature || isFeatureEnabled(tab.feature));
  return (
    <Modal
      open={open}
      title={t("settings.title")}
      width={720}
      footer={null}
      destroyOnHidden
      onCancel={closeSettings}
      className="settings-panel"
    >
      <Tabs
        activeKey={tabs.some((tab) => tab.key === active) ? active : tabs[0]?.key}
        onChange={setSettingsTab}
        items={tabs.map(({ key, labelKey, Content }) => ({ key, label: t(labelKey), children: <Content /> }))}
      />
    </Modal>
  );
}
