// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { fullscreen, setFullscreenController, useFullscreenFollow, type FullscreenController } from "./fullscreen";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** A window whose fullscreen the test (the user) can also change by hand. */
function fakeWindow() {
  let active = false;
  const listeners = new Set<(v: boolean) => void>();
  const log: string[] = [];
  const set = (v: boolean) => {
    active = v;
    for (const l of listeners) l(v);
  };
  const controller: FullscreenController = {
    enter: async () => {
      log.push("enter");
      set(true);
    },
    exit: async () => {
      log.push("exit");
      set(false);
    },
    toggle: async () => (active ? controller.exit() : controller.enter()),
    isActive: () => active,
    onChange: (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
  };
  return { controller, log, byHand: set };
}

function Follower({ desired }: { desired: boolean }) {
  useFullscreenFollow(
    desired,
    async () => {
      await fullscreen.enter();
      return true;
    },
    async () => {
      await fullscreen.exit();
      return true;
    },
  );
  return null;
}

let root: Root | null = null;
async function render(desired: boolean) {
  if (!root) root = createRoot(document.createElement("div"));
  await act(async () => root!.render(<Follower desired={desired} />));
  await act(async () => new Promise((r) => setTimeout(r, 0)));
}

afterEach(async () => {
  await act(async () => root?.unmount());
  root = null;
});

describe("fullscreen following the zen mode's wish", () => {
  it("enters for the wish and leaves when the wish ends", async () => {
    const win = fakeWindow();
    setFullscreenController(win.controller);
    await render(false);
    await render(true);
    await render(false);
    expect(win.log).toEqual(["enter", "exit"]);
  });

  it("leaves alone a fullscreen the user had chosen before", async () => {
    const win = fakeWindow();
    setFullscreenController(win.controller);
    win.byHand(true);
    await render(false);
    await render(true);
    await render(false);
    expect(win.log).toEqual([]);
    expect(win.controller.isActive()).toBe(true);
  });

  it("after the user left fullscreen by hand, ending the wish changes nothing", async () => {
    const win = fakeWindow();
    setFullscreenController(win.controller);
    await render(false);
    await render(true);
    await act(async () => win.byHand(false));
    await render(false);
    expect(win.log).toEqual(["enter"]);
    expect(win.controller.isActive()).toBe(false);
  });
});
