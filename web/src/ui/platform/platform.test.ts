import { afterEach, describe, expect, it, vi } from "vitest";
import { filterByFeature, isFeatureEnabled, isFeatureVisible, tierEnabled } from "./featurePolicy";
import { keyLabel, shortcutLabel, withShortcut } from "./keyLabels";
import { logger } from "../../base/logger";

afterEach(() => {
  logger.setLevel("WARN");
  vi.restoreAllMocks();
});

describe("feature policy", () => {
  it.each([
    ["editor.core", true, true],
    ["export.pdf", true, true],
    ["app.updater", true, true],
    ["doc.crossTabSync", false, false],
  ] as const)("%s enabled %j visible %j", (id, enabled, visible) => {
    expect(isFeatureEnabled(id)).toBe(enabled);
    expect(isFeatureVisible(id)).toBe(visible);
  });

  it("desktop tiers follow the file-system capability; online and enterprise never", () => {
    expect(tierEnabled("desktop", { fileSystem: false })).toBe(false);
    expect(tierEnabled("core", { fileSystem: false })).toBe(true);
    expect(tierEnabled("online")).toBe(false);
    expect(tierEnabled("enterprise")).toBe(false);
  });

  it("filterByFeature keeps items without a feature and drops disabled ones", () => {
    const items = [
      { id: 1 },
      { id: 2, feature: "doc.crossTabSync" as const },
      { id: 3, feature: "export.pdf" as const },
    ];
    expect(filterByFeature(items).map((i) => i.id)).toEqual([1, 3]);
  });
});

describe("shortcut labels", () => {
  it.each([
    [["Mod", "T"], false, "New (Ctrl+T)"],
    [["Mod", "T"], true, "New (⌘T)"],
    [["Mod", "Shift", "N"], true, "New (⌘⇧N)"],
    [[], false, "New"],
    [undefined, false, "New"],
  ] as const)("withShortcut(New, %j, apple %j) = %j", (keys, apple, text) =>
    expect(withShortcut("New", keys, apple)).toBe(text),
  );

  it("unknown keys are their own label", () => {
    expect(keyLabel("F11", true)).toBe("F11");
    expect(shortcutLabel(["Ctrl", "Alt", "Enter"], false)).toBe("Ctrl+Alt+Enter");
  });
});

describe("page logger", () => {
  it("at the default level prints errors and warnings only, and skips group bodies", () => {
    const info = vi.spyOn(console, "info").mockImplementation(() => undefined);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const body = vi.fn();
    logger.info("Scope", "x");
    logger.debug("Scope", "x");
    logger.group("Scope", body);
    logger.warn("Scope", "careful", 1);
    expect(info).not.toHaveBeenCalled();
    expect(body).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledWith(
      expect.stringMatching(/^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\] \[Scope\]$/),
      "careful",
      1,
    );
  });

  it("closes a group even when its body throws", () => {
    logger.setLevel("DEBUG");
    vi.spyOn(console, "group").mockImplementation(() => undefined);
    const end = vi.spyOn(console, "groupEnd").mockImplementation(() => undefined);
    expect(() =>
      logger.group("Scope", () => {
        throw new Error("x");
      }),
    ).toThrow("x");
    expect(end).toHaveBeenCalled();
  });
});
