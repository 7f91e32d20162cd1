// The fullscreen controller. Callers go through `fullscreen`, which forwards
// each call to the controller installed at that moment.
import { useEffect, useRef, useState } from "react";
import { logger } from "../../base/logger";
import { pageMessage } from "../../base/pageMessage";
import { translate } from "../../i18n";

export interface FullscreenController {
  enter(): Promise<void>;
  exit(): Promise<void>;
  toggle(): Promise<void>;
  isActive(): boolean;
  onChange(listener: (active: boolean) => void): () => void;
}

function documentController(): FullscreenController {
  const isActive = () => typeof document !== "undefined" && document.fullscreenElement != null;
  const enter = async () => {
    try {
      await document.documentElement.requestFullscreen();
    } catch (e) {
      logger.error("Fullscreen", "Enter failed:", e);
      throw e;
    }
  };
  const exit = async () => {
    try {
      await document.exitFullscreen();
    } catch (e) {
      logger.error("Fullscreen", "Exit failed:", e);
      throw e;
    }
  };
  return {
    enter,
    exit,
    toggle: () => (isActive() ? exit() : enter()),
    isActive,
    onChange(listener) {
      const handler = () => listener(isActive());
      document.addEventListener("fullscreenchange", handler);
      return () => document.removeEventListener("fullscreenchange", handler);
    },
  };
}

let controller: FullscreenController | null = null;

function current(): FullscreenController {
  if (!controller) controller = documentController();
  return controller;
}

export function setFullscreenController(next: FullscreenController): void {
  controller = next;
}

export const fullscreen: FullscreenController = {
  enter: () => current().enter(),
  exit: () => current().exit(),
  toggle: () => current().toggle(),
  isActive: () => current().isActive(),
  onChange: (listener) => current().onChange(listener),
};

function firstLine(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  return (text.split(/\r?\n/, 1)[0] ?? "").trim();
}

export function useFullscreen() {
  const [isFullscreen, setIsFullscreen] = useState(() => fullscreen.isActive());
  useEffect(() => {
    setIsFullscreen(fullscreen.isActive());
    return fullscreen.onChange(setIsFullscreen);
  }, []);
  const run = (op: () => Promise<void>) => async (): Promise<boolean> => {
    try {
      await op();
      return true;
    } catch (e) {
      pageMessage.error(`${translate("common:fullscreenFailed")} — ${firstLine(e)}`);
      return false;
    }
  };
  return {
    isFullscreen,
    toggleFullscreen: run(() => fullscreen.toggle()),
    enterFullscreen: run(() => fullscreen.enter()),
    exitFullscreen: run(() => fullscreen.exit()),
  };
}

/**
 * Keeps the window's fullscreen in step with a wanted state without taking
 * over a fullscreen the user chose: only a fullscreen this hook entered is
 * left again when the wish ends.
 */
export function useFullscreenFollow(
  desired: boolean,
  enter: () => Promise<boolean>,
  exit: () => Promise<boolean>,
): void {
  const state = useRef({ wanted: desired, owned: false, busy: false, chain: Promise.resolve() });
  const actions = useRef({ enter, exit });
  actions.current = { enter, exit };

  useEffect(() => {
    return fullscreen.onChange((active) => {
      const s = state.current;
      if (s.busy) return;
      if (!active || s.wanted) s.owned = false;
    });
  }, []);

  useEffect(() => {
    const s = state.current;
    s.wanted = desired;
    s.chain = s.chain.then(async () => {
      try {
        if (s.wanted) {
          if (fullscreen.isActive()) return;
          s.owned = true;
          s.busy = true;
          const ok = await actions.current.enter();
          if (!ok || !fullscreen.isActive()) s.owned = false;
        } else if (s.owned) {
          s.owned = false;
          if (fullscreen.isActive()) {
            s.busy = true;
            await actions.current.exit();
          }
        }
      } catch {
        /* a failed step never stops the later ones */
      } finally {
        s.busy = false;
      }
    });
  }, [desired]);
}
