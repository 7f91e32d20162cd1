// The workspace and search tabs mounted on their own for a page driven by
// WebDriver (see automation.ts): a side column with a tab bar, each tab
// rendered by its registration.
import { App as AntdApp, Button, ConfigProvider } from "antd";
import { useState } from "react";
import { createRoot } from "react-dom/client";
import { SiderTabs } from "../shell/chrome/SiderTabs";
import { translate } from "../i18n";
import { QuickOpenHost } from "./page";
import { workspaceSiderPanels } from "./registrations";

function WorkspaceTabs() {
  const [key, setKey] = useState("workspace");
  return (
    <>
      <div style={{ display: "flex", gap: 4, padding: 4 }}>
        {workspaceSiderPanels.map((panel) => (
          <Button key={panel.key} size="small" type={panel.key === key ? "primary" : "default"} role="tab" onClick={() => setKey(panel.key)}>
            {translate(panel.labelKey)}
          </Button>
        ))}
      </div>
      <SiderTabs
        activeKey={key}
        onChange={setKey}
        tabKeys={[]}
        items={workspaceSiderPanels.map((panel) => ({ key: panel.key, label: panel.key, children: panel.render({ active: panel.key === key, reveal: null }) }))}
      />
      <QuickOpenHost />
    </>
  );
}

export async function mountWorkspaceTabs(): Promise<void> {
  const element = document.createElement("div");
  element.setAttribute("data-testid", "automation-workspace-host");
  element.style.cssText = "position:fixed;top:0;left:0;width:360px;height:100vh;overflow:auto;z-index:790;background:#fff;display:flex;flex-direction:column";
  document.body.appendChild(element);
  createRoot(element).render(
    <ConfigProvider>
      <AntdApp>
        <WorkspaceTabs />
      </AntdApp>
    </ConfigProvider>,
  );
  await new Promise((resolve) => requestAnimationFrame(resolve));
}
