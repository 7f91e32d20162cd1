import { describe, expect, it } from "vitest";
import { isSaveShortcut } from "../../editor/saveShortcut";
import { windowTitle } from "./ProvisionalShell";

describe("window title", () => {
  it.each([
    ["notes", "notes - ravloMD"],
    ["  spaced name  ", "spaced name - ravloMD"],
    ["", "ravloMD"],
    ["   ", "ravloMD"],
  ])("%j gives %j", (name, title) => expect(windowTitle(name)).toBe(title));
});

describe("save shortcut", () => {
  const key = (k: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "shiftKey" | "altKey", boolean>> = {}) => ({
    key: k,
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    ...mods,
  });
  it.each([
    ["Ctrl+S", key("s", { ctrlKey: true }), true],
    ["Cmd+S", key("s", { metaKey: true }), true],
    ["Ctrl+S with caps lock", key("S", { ctrlKey: true }), true],
    ["Ctrl+Shift+S", key("S", { ctrlKey: true, shiftKey: true }), false],
    ["Ctrl+Alt+S", key("s", { ctrlKey: true, altKey: true }), false],
    ["plain s", key("s"), false],
  ])("%s: %s", (_name, e, expected) => expect(isSaveShortcut(e)).toBe(expected));
});
