import { describe, expect, it, vi } from "vitest";
import { dialogRegistry, listDialogs, registerDialog } from "./registries";
import {
  closeSettings,
  getSettingsTab,
  isSettingsOpen,
  openSettings,
  setSettingsTab,
  subscribeSettings,
} from "./stores";

const Empty = () => null;

describe("settings dialog store", () => {
  it("opens on the tab it showed last, and notifies on every open", () => {
    expect(getSettingsTab()).toBe("ai");
    const listener = vi.fn();
    const off = subscribeSettings(listener);
    openSettings("wechat");
    openSettings("wechat");
    expect(listener).toHaveBeenCalledTimes(2);
    closeSettings();
    openSettings();
    expect(isSettingsOpen()).toBe(true);
    expect(getSettingsTab()).toBe("wechat");
    openSettings("");
    expect(getSettingsTab()).toBe("wechat");
    setSettingsTab("editor");
    expect(getSettingsTab()).toBe("editor");
    off();
  });
});

describe("dialog registry", () => {
  it("lists by order (absent = 100), ties in registration order; a second key registration is ignored", () => {
    dialogRegistry.reset();
    registerDialog({ key: "settings", order: 10, Component: Empty });
    registerDialog({ key: "about", order: 20, Component: Empty });
    registerDialog({ key: "plain-a", Component: Empty });
    registerDialog({ key: "update", order: 25, Component: Empty });
    registerDialog({ key: "plain-b", Component: Empty });
    const offLater = registerDialog({ key: "later", order: 15, Component: Empty });
    const Other = () => null;
    registerDialog({ key: "settings", order: 1, Component: Other });
    expect(listDialogs().map((d) => d.key)).toEqual(["settings", "later", "about", "update", "plain-a", "plain-b"]);
    expect(listDialogs()[0]!.Component).toBe(Empty);
    offLater();
    expect(listDialogs().map((d) => d.key)).not.toContain("later");
  });
});
