import { Tabs } from "antd";
import { useState, type ReactNode } from "react";

export interface SiderTabItem {
  key: string;
  label: ReactNode;
  children: ReactNode;
}

export interface SiderTabsProps {
  className?: string;
  activeKey: string;
  onChange(key: string): void;
  items: SiderTabItem[];
  tabKeys?: string[];
}

/** Side-panel tabs whose panes mount on first activation and then stay, hidden, so their state survives. */
export function SiderTabs({ className, activeKey, onChange, items, tabKeys }: SiderTabsProps) {
  const [mounted, setMounted] = useState<string[]>([activeKey]);
  let mountedKeys = mounted;
  if (!mounted.includes(activeKey)) {
    mountedKeys = [...mounted, activeKey];
    setMounted(mountedKeys);
  }
  const offered = tabKeys ? items.filter((item) => tabKeys.includes(item.key)) : items;
  return (
    <div className={className ? `sider-tabs ${className}` : "sider-tabs"}>
      {offered.length >= 2 ? (
        <Tabs activeKey={activeKey} onChange={onChange} items={offered.map(({ key, label }) => ({ key, label }))} />
      ) : null}
      <div className="sider-tabs__content">
        {items
          .filter((item) => mountedKeys.includes(item.key))
          .map((item) => (
            <div key={item.key} className="sider-tabs__pane" hidden={item.key !== activeKey}>
              {item.children}
            </div>
          ))}
      </div>
    </div>
  );
}
