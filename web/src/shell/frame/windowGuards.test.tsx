// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { overlayStack } from "../../ui/overlays/overlayStack";
import { clampMenuPosition, isEditableTarget, opensPageMenu } from "./pageMenu";
import { PageContextMenu } from "./PageContextMenu";
import {
  escapeRestoresDockedMedia,
  installFileDropGuard,
  installWindowKeys,
  isModalOpen,
  isReloadKey,
} from "./windowGuards";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  document.body.innerHTML = "";
});

const key = (k: string, mods: Partial<KeyboardEventInit> = {}) => ({
  key: k,
  code: "",
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("window keys", () => {
  it.each([
    ["F5", key("F5"), true],
    ["Shift+F5", key("F5", { shiftKey: true }), true],
    ["Ctrl+R", key("r", { ctrlKey: true }), true],
    ["Ctrl+Shift+R", key("R", { ctrlKey: true, shiftKey: true }), true],
    ["Cmd+R", key("r", { metaKey: true }), true],
    ["Ctrl+Alt+R", key("r", { ctrlKey: true, altKey: true }), false],
    ["plain r", key("r"), false],
    ["F6", key("F6"), false],
  ])("%s reloads in a browser: %j", (_name, e, expected) => expect(isReloadKey(e)).toBe(expected));

  it("the reload keys and F11 are taken before the page sees them and go to the frame's own actions", () => {
    const refresh = vi.fn();
    const toggleFullscreen = vi.fn();
    const remove = installWindowKeys(window, { refresh, toggleFullscreen });
    const seen = vi.fn();
    document.body.addEventListener("keydown", seen);
    const press = (init: KeyboardEventInit) => {
      const e = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
      document.body.dispatchEvent(e);
      return e.defaultPrevented;
    };
    expect(press({ key: "F5" })).toBe(true);
    expect(press({ key: "r", ctrlKey: true, shiftKey: true })).toBe(true);
    expect(press({ key: "F5", repeat: true })).toBe(true);
    expect(press({ key: "F11" })).toBe(true);
    expect(press({ key: "a" })).toBe(false);
    expect(refresh).toHaveBeenCalledTimes(2);
    expect(toggleFullscreen).toHaveBeenCalledTimes(1);
    expect(seen).toHaveBeenCalledTimes(1);
    remove();
    expect(press({ key: "F5" })).toBe(false);
  });
});

describe("file drop guard", () => {
  function dragEvent(type: string, types: string[]) {
    const e = new Event(type, { bubbles: true, cancelable: true }) as DragEvent;
    Object.defineProperty(e, "dataTransfer", { value: { types, dropEffect: "copy" } });
    return e;
  }

  it("refuses files nothing claimed, leaves claimed drops and other drags alone", () => {
    document.body.innerHTML = '<footer id="bar"></footer><div id="editor"></div>';
    const remove = installFileDropGuard(document);
    document.getElementById("editor")!.addEventListener("dragover", (e) => e.preventDefault());
    const over = dragEvent("dragover", ["Files"]);
    document.getElementById("bar")!.dispatchEvent(over);
    expect(over.defaultPrevented).toBe(true);
    expect(over.dataTransfer!.dropEffect).toBe("none");
    const drop = dragEvent("drop", ["Files"]);
    document.getElementById("bar")!.dispatchEvent(drop);
    expect(drop.defaultPrevented).toBe(true);
    const claimed = dragEvent("dragover", ["Files"]);
    document.getElementById("editor")!.dispatchEvent(claimed);
    expect(claimed.dataTransfer!.dropEffect).toBe("copy");
    const text = dragEvent("dragover", ["text/plain"]);
    document.getElementById("bar")!.dispatchEvent(text);
    expect(text.defaultPrevented).toBe(false);
    remove();
  });
});

describe("the media windows' Escape rule", () => {
  const quiet = {
    defaultPrevented: false,
    overlayOpen: false,
    focusInEditable: false,
    modalOpen: false,
    anyModalMedia: false,
    anyDockedMedia: true,
  };
  it.each([
    ["nothing else wants the key", {}, true],
    ["someone handled it", { defaultPrevented: true }, false],
    ["an overlay is open", { overlayOpen: true }, false],
    ["the focus is in a text field", { focusInEditable: true }, false],
    ["a dialog or menu is visible", { modalOpen: true }, false],
    ["a media window is already up", { anyModalMedia: true }, false],
    ["nothing is docked", { anyDockedMedia: false }, false],
  ])("%s: %j", (_name, over, expected) =>
    expect(escapeRestoresDockedMedia("Escape", { ...quiet, ...over })).toBe(expected),
  );

  it("another key never restores", () => expect(escapeRestoresDockedMedia("Enter", quiet)).toBe(false));

  it("a modal or menu counts only while it is shown", () => {
    document.body.innerHTML =
      '<div class="ant-modal-wrap" style="display: none"></div><div class="ant-dropdown ant-dropdown-hidden"></div>';
    expect(isModalOpen()).toBe(false);
    document.body.insertAdjacentHTML("beforeend", '<div class="ant-dropdown"><ul></ul></div>');
    expect(isModalOpen()).toBe(true);
    document.body.innerHTML = '<div hidden><div role="dialog" aria-modal="true"></div></div>';
    expect(isModalOpen()).toBe(false);
    document.body.innerHTML = '<div role="dialog" aria-modal="true"></div>';
    expect(isModalOpen()).toBe(true);
  });
});

describe("page context menu", () => {
  it.each([
    ["room everywhere", { x: 100, y: 100 }, { width: 800, height: 600 }, { x: 100, y: 100 }],
    ["near the bottom-right corner", { x: 790, y: 590 }, { width: 800, height: 600 }, { x: 616, y: 296 }],
    ["a window smaller than the menu", { x: 10, y: 10 }, { width: 100, height: 100 }, { x: 4, y: 4 }],
  ])("placement: %s", (_name, at, viewport, expected) => {
    expect(clampMenuPosition(at, { width: 180, height: 300 }, viewport)).toEqual(expected);
  });

  it("opens inside its wrapper only, never over the editor or an element with its own menu", () => {
    document.body.innerHTML = `
      <div data-page-context-menu><p id="stage">x</p><div class="ProseMirror" contenteditable="true"><p id="ed">y</p></div>
        <ul data-own-context-menu><li id="row">r</li></ul><input id="field"></div>
      <footer id="bar"></footer>`;
    const at = (id: string) => document.getElementById(id);
    expect(opensPageMenu(at("stage"))).toBe(true);
    expect(opensPageMenu(at("ed"))).toBe(false);
    expect(opensPageMenu(at("row"))).toBe(false);
    expect(opensPageMenu(at("bar"))).toBe(false);
    expect(isEditableTarget(at("field"))).toBe(true);
    expect(isEditableTarget(at("ed"))).toBe(true);
    expect(isEditableTarget(at("stage"))).toBe(false);
  });

  it("a right-click in the stage opens the menu, Escape closes it, and an item runs its handler", async () => {
    const host = document.createElement("div");
    document.body.appendChild(host);
    const root = createRoot(host);
    const handlers = {
      onRefresh: vi.fn(),
      onBackToTop: vi.fn(),
      onToggleFullscreen: vi.fn(),
      onExportMarkdown: vi.fn(),
      onExportHtml: vi.fn(),
      onToggleTheme: vi.fn(),
    };
    const view = { toggleZenMode: vi.fn(), showLeftTab: vi.fn() };
    await act(async () => {
      root.render(
        <PageContextMenu view={view} {...handlers}>
          <p id="stage">content</p>
        </PageContextMenu>,
      );
    });
    const rightClick = (target: Element) => {
      const e = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 40, clientY: 50 });
      act(() => void target.dispatchEvent(e));
      return e.defaultPrevented;
    };
    expect(rightClick(document.body)).toBe(true);
    expect(document.querySelector(".context-menu-popup")).toBeNull();
    expect(rightClick(document.getElementById("stage")!)).toBe(true);
    expect(document.querySelector(".context-menu-popup")).not.toBeNull();
    expect(overlayStack.getActiveIds()).toContain("page-context-menu");
    act(() => void overlayStack.closeTop());
    expect(document.querySelector(".context-menu-popup")).toBeNull();

    rightClick(document.getElementById("stage")!);
    const item = [...document.querySelectorAll<HTMLElement>(".context-menu-popup .ant-menu-item")].find((el) =>
      el.dataset.menuId?.endsWith("left-tab-outline"),
    );
    expect(item).toBeDefined();
    act(() => item!.click());
    expect(view.showLeftTab).toHaveBeenCalledWith("outline");
    expect(document.querySelector(".context-menu-popup")).toBeNull();
    act(() => root.unmount());
  });
});
