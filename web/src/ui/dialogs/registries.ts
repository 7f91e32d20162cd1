import type { ComponentType, ReactNode } from "react";
import { createRegistry } from "../../base/registry";

export interface DialogRegistration {
  key: string;
  Component: ComponentType;
  order?: number;
}

export const dialogRegistry = createRegistry<DialogRegistration>();
export const registerDialog = dialogRegistry.register;
export const getDialogs = dialogRegistry.get;
export const subscribeDialogs = dialogRegistry.subscribe;

/** By ascending order (absent = 100); equal orders keep their registration order. */
export function listDialogs(): DialogRegistration[] {
  return dialogRegistry
    .list()
    .map((record, index) => ({ record, index }))
    .sort((a, b) => (a.record.order ?? 100) - (b.record.order ?? 100) || a.index - b.index)
    .map(({ record }) => record);
}

export interface SiderPanelRegistration {
  key: string;
  labelKey: string;
  render(props: { active: boolean; reveal: unknown }): ReactNode;
}

export const siderPanelRegistry = createRegistry<SiderPanelRegistration>();
export const registerSiderPanel = siderPanelRegistry.register;
export const listSiderPanels = siderPanelRegistry.list;
export const getSiderPanels = siderPanelRegistry.get;
export const subscribeSiderPanels = siderPanelRegistry.subscribe;
