import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "../../bridge/testing/testHost";

beforeEach(() => {
  vi.resetModules();
  delete (globalThis as { window?: unknown }).window;
});

afterEach(() => {
  vi.restoreAllMocks();
  delete (globalThis as { window?: unknown }).window;
});

describe("desktop fullscreen controller", () => {
  it("reads the flag from the window at start and after each change", async () => {
    const { createNativeFullscreenController } = await import("./desktopPlatform");
    let windowState = true;
    const win = {
      setFullscreen: vi.fn(async (on: boolean) => {
        // The window manager refuses to leave fullscreen.
        if (on) windowState = true;
      }),
      isFullscreen: vi.fn(async () => windowState),
    };
    const controller = createNativeFullscreenController(win);
    const changes: boolean[] = [];
    controller.onChange((v) => changes.push(v));
    await new Promise((r) => setTimeout(r, 0));
    expect(controller.isActive()).toBe(true);
    await controller.exit();
    expect(controller.isActive()).toBe(true);
    windowState = false;
    await controller.toggle();
    expect(win.setFullscreen).toHaveBeenLastCalledWith(false);
    expect(controller.isActive()).toBe(false);
    expect(changes).toEqual([true, false]);
  });

  it("a failed change logs under Fullscreen and rejects with the error", async () => {
    const { createNativeFullscreenController } = await import("./desktopPlatform");
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const controller = createNativeFullscreenController({
      setFullscreen: async () => {
        throw "not allowed";
      },
      isFullscreen: async () => false,
    });
    await expect(controller.enter()).rejects.toBe("not allowed");
    expect(error).toHaveBeenCalledWith(expect.stringMatching(/\] \[Fullscreen\]$/), "Enter failed:", "not allowed");
    expect(controller.isActive()).toBe(false);
  });

  it("installs the system link opener through the shell plugin", async () => {
    const { calls } = installFakeHost({ "plugin:shell|open": () => null, "plugin:window|is_fullscreen": () => false });
    const { bootstrapDesktopPlatform } = await import("./desktopPlatform");
    const { openExternal } = await import("./linkOpener");
    bootstrapDesktopPlatform();
    await openExternal("https://example.com/a");
    expect(calls).toContainEqual(["plugin:shell|open", { path: "https://example.com/a", with: null }]);
  });
});
