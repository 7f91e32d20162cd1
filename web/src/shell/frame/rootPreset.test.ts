// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { holdRootProperties, rootCustomProperties } from "./rootPreset";

describe("root custom properties of a stored frame", () => {
  it.each([
    [
      "only the custom properties, values as written",
      "--a: 12px; color: red; --b: calc(1px + 2px)",
      [
        ["--a", "12px"],
        ["--b", "calc(1px + 2px)"],
      ],
    ],
    ["a dialog's overflow lock alone", "overflow: hidden", []],
    ["an empty style", "", []],
  ])("%s", (_, style, expected) => {
    expect(
      rootCustomProperties([
        ["lang", "en"],
        ["style", style],
      ]),
    ).toEqual(expected);
  });

  it("answers none for a root without a style", () => {
    expect(rootCustomProperties([["data-ui-theme", "dark"]])).toEqual([]);
  });
});

describe("holding the root's custom properties", () => {
  afterEach(() => {
    document.head.innerHTML = "";
  });

  /** Animation frames run by hand. */
  function frames(win: Window) {
    const queue: FrameRequestCallback[] = [];
    win.requestAnimationFrame = (run) => queue.push(run);
    return () => queue.splice(0).forEach((run) => run(0));
  }

  it("keeps them on the root, after the page's sheets, until the frame in which the copy has gone", () => {
    const runFrame = frames(window);
    const page = document.createElement("style");
    page.textContent = ":root { --a: 0px; }";
    document.head.appendChild(page);
    let ended = false;
    expect(
      holdRootProperties(
        [
          ["--a", "36px"],
          ["--b", "#fff"],
        ],
        () => ended,
      ),
    ).toBe(true);
    const held = document.head.lastElementChild as HTMLStyleElement;
    expect(held).not.toBe(page);
    const rule = held.sheet!.cssRules[0] as CSSStyleRule;
    expect(rule.selectorText).toBe(":root");
    expect([rule.style.getPropertyValue("--a"), rule.style.getPropertyValue("--b")]).toEqual(["36px", "#fff"]);
    runFrame();
    runFrame();
    expect(held.isConnected).toBe(true);
    ended = true;
    runFrame();
    expect(held.isConnected).toBe(false);
    expect(document.head.lastElementChild).toBe(page);
  });

  it("puts nothing in place without properties", () => {
    expect(holdRootProperties([], () => true)).toBe(false);
    expect(document.head.children.length).toBe(0);
  });
});
