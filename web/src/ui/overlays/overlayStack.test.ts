// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { createOverlayStack, handleEscape, OverlayGroup, setEscapeFallback, type OverlayStack } from "./overlayStack";

function open(
  stack: OverlayStack,
  log: string[],
  id: string,
  group: (typeof OverlayGroup)[keyof typeof OverlayGroup],
  exclusive = false,
) {
  stack.register(id, () => log.push(`close ${id}`), { group, exclusive });
}

function escape(stack: OverlayStack): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { key: "Escape", cancelable: true, bubbles: true });
  handleEscape(event, stack);
  return event;
}

afterEach(() => {
  setEscapeFallback(null);
  document.body.innerHTML = "";
});

describe("overlay stack order", () => {
  it.each([
    {
      name: "an exclusive overlay closes every other, bottom first",
      steps: [
        ["selection-toolbar", OverlayGroup.SELECTION_TOOLBAR, false],
        ["page-context-menu", OverlayGroup.CONTEXT_MENU, false],
        ["edit-panel", OverlayGroup.EDIT_PANEL, true],
        ["context-menu", OverlayGroup.CONTEXT_MENU, true],
      ],
      closed: ["close selection-toolbar", "close page-context-menu", "close edit-panel"],
      active: ["context-menu"],
    },
    {
      name: "a non-exclusive overlay closes only its own group, exclusive ones included",
      steps: [
        ["context-menu", OverlayGroup.CONTEXT_MENU, true],
        ["link-tooltip", OverlayGroup.TOOLTIP_BUBBLE, false],
        ["page-context-menu", OverlayGroup.CONTEXT_MENU, false],
      ],
      closed: ["close context-menu"],
      active: ["link-tooltip", "page-context-menu"],
    },
    {
      name: "a second edit panel closes the first; a selection toolbar leaves it open",
      steps: [
        ["mermaid-edit-panel", OverlayGroup.EDIT_PANEL, true],
        ["math-edit-panel", OverlayGroup.EDIT_PANEL, true],
        ["selection-toolbar", OverlayGroup.SELECTION_TOOLBAR, false],
      ],
      closed: ["close mermaid-edit-panel"],
      active: ["math-edit-panel", "selection-toolbar"],
    },
  ] as const)("$name", ({ steps, closed, active }) => {
    const stack = createOverlayStack();
    const log: string[] = [];
    for (const [id, group, exclusive] of steps) open(stack, log, id, group, exclusive);
    expect(log).toEqual(closed);
    expect(stack.getActiveIds()).toEqual(active);
  });

  it("registering an id again moves it to the top without closing it", () => {
    const stack = createOverlayStack();
    const log: string[] = [];
    open(stack, log, "a", OverlayGroup.AI);
    open(stack, log, "b", OverlayGroup.FIND_REPLACE);
    open(stack, log, "a", OverlayGroup.AI);
    expect(log).toEqual([]);
    expect(stack.getActiveIds()).toEqual(["b", "a"]);
    expect(stack.getTopId()).toBe("a");
  });

  it("closeAll empties the stack before any close function runs", () => {
    const stack = createOverlayStack();
    const seen: string[][] = [];
    stack.register(
      "a",
      () => {
        seen.push(stack.getActiveIds());
        stack.unregister("a");
      },
      { group: OverlayGroup.AI },
    );
    stack.register("b", () => seen.push(stack.getActiveIds()), { group: OverlayGroup.FIND_REPLACE });
    stack.closeAll();
    expect(seen).toEqual([[], []]);
    expect(stack.getActiveIds()).toEqual([]);
  });

  it("a close function is called once per registration, even one that leaves its overlay on screen", () => {
    const stack = createOverlayStack();
    const close = vi.fn();
    stack.register("alert-toolbar", close, { group: OverlayGroup.NODE_DECORATION });
    expect(stack.closeTop()).toBe(true);
    expect(stack.closeTop()).toBe(false);
    expect(close).toHaveBeenCalledTimes(1);
    expect(stack.isActive("alert-toolbar")).toBe(false);
  });

  it("an overlay whose close function throws stays registered, so it can still be closed", () => {
    const stack = createOverlayStack();
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    let fail = true;
    stack.register(
      "image-toolbar",
      () => {
        if (fail) throw new Error("view gone");
      },
      { group: OverlayGroup.NODE_TOOLBAR },
    );
    stack.register("find-replace", () => undefined, { group: OverlayGroup.FIND_REPLACE });

    stack.closeAll();
    expect(stack.getActiveIds()).toEqual(["image-toolbar"]);
    expect(stack.closeTop()).toBe(false);
    expect(stack.getActiveIds()).toEqual(["image-toolbar"]);
    fail = false;
    expect(stack.closeTop()).toBe(true);
    expect(stack.getActiveIds()).toEqual([]);
    error.mockRestore();
  });

  it("unregister with the registration's close function leaves a newer registration of the id alone", () => {
    const stack = createOverlayStack();
    const first = () => undefined;
    stack.register("edit-panel", first, { group: OverlayGroup.EDIT_PANEL, exclusive: true });
    stack.unregister("edit-panel");
    stack.register("edit-panel", () => undefined, { group: OverlayGroup.EDIT_PANEL, exclusive: true });
    stack.unregister("edit-panel", first);
    expect(stack.isActive("edit-panel")).toBe(true);
  });
});

describe("Escape", () => {
  it("closes only the topmost overlay and consumes the key", () => {
    const stack = createOverlayStack();
    const log: string[] = [];
    open(stack, log, "ai-panel", OverlayGroup.AI);
    open(stack, log, "emoji-picker", OverlayGroup.INPUT_ASSIST);
    const event = escape(stack);
    expect(log).toEqual(["close emoji-picker"]);
    expect(event.defaultPrevented).toBe(true);
    expect(stack.getActiveIds()).toEqual(["ai-panel"]);
  });

  it("leaves the stack alone while the focus is inside editable content", () => {
    const stack = createOverlayStack();
    const log: string[] = [];
    open(stack, log, "slash-command", OverlayGroup.INPUT_ASSIST);
    document.body.innerHTML = '<div contenteditable="false"><span><input id="inner" /></span></div>';
    (document.getElementById("inner") as HTMLInputElement).focus();
    const event = escape(stack);
    expect(log).toEqual([]);
    expect(event.defaultPrevented).toBe(false);
  });

  it("with nothing open runs the fallback (leaving fullscreen) and consumes the key only when it acted", () => {
    const stack = createOverlayStack();
    const fallback = vi.fn(() => true);
    setEscapeFallback(fallback);
    expect(escape(stack).defaultPrevented).toBe(true);
    fallback.mockReturnValue(false);
    expect(escape(stack).defaultPrevented).toBe(false);
    expect(fallback).toHaveBeenCalledTimes(2);
  });

  it("ignores other keys", () => {
    const stack = createOverlayStack();
    const log: string[] = [];
    open(stack, log, "autocomplete", OverlayGroup.INPUT_ASSIST);
    handleEscape(new KeyboardEvent("keydown", { key: "Enter" }), stack);
    expect(log).toEqual([]);
  });
});
