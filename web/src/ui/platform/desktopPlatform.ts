// The desktop implementations of the page's link opener, fullscreen
// controller and reload handler, installed once at boot before anything renders.
import { invoke, isNativeShell, pluginCommand } from "../../bridge/host";
import { nativeWindow } from "../../bridge/window";
import { setLinkOpener } from "./linkOpener";
import { setFullscreenController, type FullscreenController } from "./fullscreen";
import { setReloadHandler } from "./reload";
import { logger } from "../../base/logger";
import { scopedLog } from "../../base/logger";
const log = scopedLog("platform");

export interface NativeFullscreenWindow {
  setFullscreen(on: boolean): Promise<unknown>;
  isFullscreen(): Promise<boolean>;
}

/**
 * Drives the native window's fullscreen. The flag is read from the window at
 * start and after each change, so a window that starts fullscreen, or one
 * the window manager refused to change, is reported as it really is.
 */
export function createNativeFullscreenController(win: NativeFullscreenWindow): FullscreenController {
  let active = false;
  const listeners = new Set<(active: boolean) => void>();
  const publish = (next: boolean) => {
    if (next === active) return;
    active = next;
    for (const listener of [...listeners]) listener(next);
  };
  const readBack = async (assumed: boolean) => {
    try {
      publish((await win.isFullscreen()) === true);
    } catch {
      publish(assumed);
    }
  };
  const apply = async (on: boolean) => {
    try {
      await win.setFullscreen(on);
    } catch (e) {
      logger.error("Fullscreen", on ? "Enter failed:" : "Exit failed:", e);
      throw e;
    }
    await readBack(on);
  };
  void readBack(false);
  return {
    enter: () => apply(true),
    exit: () => apply(false),
    toggle: () => apply(!active),
    isActive: () => active,
    onChange(listener) {
      const entry = (v: boolean) => listener(v);
      listeners.add(entry);
      return () => listeners.delete(entry);
    },
  };
}

export function bootstrapDesktopPlatform(): void {
  if (!isNativeShell()) {
    log.error("桌面版页面运行在桌面外壳之外：桌面平台服务不会生效（仍按桌面方式安装）");
  }
  setLinkOpener(async (url) => {
    await invoke(pluginCommand("shell", "open"), { path: url, with: null });
  });
  setFullscreenController(createNativeFullscreenController(nativeWindow));
  // The host offers no reload command of its own; reloading the document
  // reloads this window's web view.
  setReloadHandler(() => window.location.reload());
}
