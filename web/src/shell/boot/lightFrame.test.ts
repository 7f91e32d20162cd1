// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { Schema } from "prosemirror-model";
import { EditorState } from "prosemirror-state";
import { EditorView } from "prosemirror-view";
import { focusEditor } from "../../editor/heldKeys";
import {
  activeLightFrame,
  readLightFrameRecord,
  showLightFrame,
  lightFrameKey,
  whenLightFrameGone,
} from "./lightFrame";
import { captureLightFrame, keepLightFrame, storeLightFrame, LIGHT_FRAME_MAX_CHARS } from "./lightFrameCapture";

const FRAME = `
  <header data-testid="top-bar" class="bar">Top</header>
  <main><div data-testid="markdown-editor"><div class="ProseMirror" contenteditable="true"><h1>Title</h1><p>First <strong>line</strong></p><pre contenteditable="false">code</pre></div></div></main>
  <style>.from-root { color: red }</style>`;

function pageWithFrame(): HTMLElement {
  document.head.innerHTML = `<style>.ProseMirror h1 { font-size: 30px } .unused-rule { color: blue } .bar:hover { color: green }</style>`;
  document.body.innerHTML = `<div id="root">${FRAME}</div><div id="boot-splash"></div>`;
  return document.getElementById("root")!;
}

const typeKey = (key: string, init: KeyboardEventInit = {}) =>
  window.dispatchEvent(new KeyboardEvent("keydown", { key, cancelable: true, ...init }));

afterEach(() => {
  activeLightFrame()?.end();
  document.head.innerHTML = "";
  document.body.innerHTML = "";
  document.body.removeAttribute("style");
  for (const a of document.documentElement.getAttributeNames()) document.documentElement.removeAttribute(a);
  localStorage.clear();
});

describe("the light frame", () => {
  it("copies the frame without what marks the editor and its controls, and paints it back over the root", () => {
    const root = pageWithFrame();
    const h1Text = root.querySelector("h1")!.firstChild!;
    getSelection()!.collapse(h1Text, 2);
    const rec = captureLightFrame(root, "doc-1")!;
    expect(rec.docId).toBe("doc-1");
    expect(rec.caret).toEqual([0, 0, 2]);
    expect(rec.html).not.toMatch(/ProseMirror|contenteditable|data-testid|from-root/);
    expect(rec.css).toContain(".ravlo-light-doc h1");
    expect(rec.css).toContain(".bar:hover");
    expect(rec.css).not.toContain("unused-rule");

    storeLightFrame(rec, localStorage);
    document.head.innerHTML = "";
    document.body.innerHTML = `<div id="root"></div><div id="boot-splash"></div>`;
    const light = showLightFrame(readLightFrameRecord(localStorage))!;
    expect(light.hasText).toBe(true);
    expect(document.getElementById("boot-splash")).toBeNull();
    // After the frame's own root, so look-ups by id find the frame's element.
    expect(document.body.lastElementChild!.id).toBe("light-frame");
    expect(document.querySelector(".ProseMirror")).toBeNull();
    expect(document.querySelector(".ravlo-light-doc h1")!.textContent).toBe("Title");
  });

  it("holds the keys typed while nothing has the focus, shows their text at the copied caret and hands them over once", async () => {
    const root = pageWithFrame();
    getSelection()!.collapse(root.querySelector("p")!.firstChild!, 5);
    const rec = captureLightFrame(root, "doc-1");
    document.body.innerHTML = `<div id="root"><input id="elsewhere"></div>`;
    const light = showLightFrame(rec)!;
    typeKey("x");
    typeKey("s", { ctrlKey: true });
    typeKey("Enter");
    typeKey("é");
    typeKey("Tab");
    document.getElementById("elsewhere")!.focus();
    typeKey("z");
    expect(document.querySelector(".ravlo-light-doc p")!.textContent).toBe("Firstxé line");
    expect(light.end()).toEqual([{ text: "x" }, { key: "Enter", shiftKey: false }, { text: "é" }]);
    expect(light.end()).toEqual([]);
    expect(activeLightFrame()).toBeNull();
    typeKey("y");
    await new Promise((r) => setTimeout(r, 50));
    expect(document.getElementById("light-frame")).toBeNull();
  });

  it.each([
    [
      "a Backspace takes back the character typed before it",
      ["a", "b", "Backspace", "c"],
      "Firstac line",
      [{ text: "ab" }, { key: "Backspace", shiftKey: false }, { text: "c" }],
    ],
    [
      "and the copied text before the caret",
      ["Backspace", "Backspace"],
      "Fir line",
      [
        { key: "Backspace", shiftKey: false },
        { key: "Backspace", shiftKey: false },
      ],
    ],
    [
      "a character of two code units whole",
      ["😀", "Backspace"],
      "First line",
      [{ text: "😀" }, { key: "Backspace", shiftKey: false }],
    ],
    [
      "a Shift+Enter is held with its Shift, its text unshown",
      ["Shift+Enter", "q"],
      "Firstq line",
      [{ key: "Enter", shiftKey: true }, { text: "q" }],
    ],
  ])("%s", (_, keys, shown, held) => {
    const root = pageWithFrame();
    getSelection()!.collapse(root.querySelector("p")!.firstChild!, 5);
    const rec = captureLightFrame(root, "doc-1");
    document.body.innerHTML = `<div id="root"></div>`;
    const light = showLightFrame(rec)!;
    for (const k of keys) typeKey(k.replace("Shift+", ""), { shiftKey: k.startsWith("Shift+") });
    expect(document.querySelector(".ravlo-light-doc p")!.textContent).toBe(shown);
    expect(light.end()).toEqual(held);
  });

  it.each([
    ["a copy showing text holds the editor's focus until it goes", "doc-1", null, false, "editor"],
    ["and leaves it where the user put it meanwhile", "doc-1", "elsewhere", false, "elsewhere"],
    ["a copy without text holds none", null, null, true, "editor"],
  ])("%s", (_, docId, clicked, focusedAtOnce, focusedAfter) => {
    const root = pageWithFrame();
    if (!docId) root.querySelector("main")!.remove();
    const rec = captureLightFrame(root, docId)!;
    document.body.innerHTML = `<div id="root"><input id="elsewhere"></div>`;
    const light = showLightFrame(rec)!;
    expect(light.hasText).toBe(docId !== null);
    const schema = new Schema({ nodes: { doc: { content: "text*" }, text: {} } });
    // A tab stop makes the view focusable in this DOM, which does not focus editable elements.
    const view = new EditorView(document.getElementById("root"), {
      state: EditorState.create({ schema }),
      attributes: { tabindex: "0" },
    });
    const focusOf = () => (document.activeElement === view.dom ? "editor" : document.activeElement?.id);
    try {
      focusEditor(view);
      expect(focusOf() === "editor").toBe(focusedAtOnce);
      if (clicked) document.getElementById(clicked)!.focus();
      light.end();
      expect(focusOf()).toBe(focusedAfter);
    } finally {
      view.destroy();
    }
  });

  it("puts the theme's attributes back as it found them, save those the frame wrote meanwhile", async () => {
    const root = pageWithFrame();
    document.documentElement.setAttribute("data-ui-theme", "dark");
    document.documentElement.setAttribute("data-density", "compact");
    document.documentElement.style.setProperty("--app-header-h", "48px");
    document.body.setAttribute("style", "overflow: hidden; --body-var: 1px");
    const rec = captureLightFrame(root, null)!;
    for (const a of ["data-ui-theme", "data-density", "style"]) document.documentElement.removeAttribute(a);
    document.body.removeAttribute("style");
    document.body.innerHTML = `<div id="root"></div>`;
    const light = showLightFrame(rec)!;
    const html = document.documentElement;
    expect(html.getAttribute("data-ui-theme")).toBe("dark");
    expect(document.body.getAttribute("style")).toBeNull();
    const host = document.getElementById("light-frame")!;
    expect(host.style.getPropertyValue("--app-header-h").trim()).toBe("48px");
    expect(host.style.getPropertyValue("--body-var").trim()).toBe("1px");
    html.setAttribute("data-ui-theme", "dark");
    light.end();
    await new Promise((r) => setTimeout(r, 50));
    expect(html.getAttribute("data-ui-theme")).toBe("dark");
    expect(html.hasAttribute("data-density")).toBe(false);
  });

  it("leaves the frame under it unpainted while it is up, and no copy is taken of that frame meanwhile", async () => {
    const root = pageWithFrame();
    storeLightFrame(captureLightFrame(root, "doc-1"), localStorage);
    const stored = localStorage.getItem(lightFrameKey());
    const light = showLightFrame(readLightFrameRecord(localStorage))!;
    expect(root.style.opacity).toBe("0");
    // Its focus and hit testing are the frame's as ever: only its paint waits.
    expect(root.style.visibility).toBe("");
    keepLightFrame(root, () => "doc-1", 0);
    await new Promise((r) => setTimeout(r, 20));
    expect(localStorage.getItem(lightFrameKey())).toBe(stored);
    light.end();
    expect(root.hasAttribute("style")).toBe(false);
    keepLightFrame(root, () => "doc-1", 0);
    await new Promise((r) => setTimeout(r, 20));
    const next = readLightFrameRecord(localStorage)!;
    expect(next.html).not.toContain("opacity");
    expect(next.docId).toBe("doc-1");
  });

  it("runs the work that waits for it as it ends, once, and at once when no copy is up", () => {
    const root = pageWithFrame();
    const rec = captureLightFrame(root, "doc-1")!;
    const ran: string[] = [];
    whenLightFrameGone(() => ran.push("none up"));
    expect(ran).toEqual(["none up"]);
    const light = showLightFrame(rec)!;
    whenLightFrameGone(() => ran.push("after the copy"));
    expect(ran).toEqual(["none up"]);
    light.end();
    light.end();
    expect(ran).toEqual(["none up", "after the copy"]);
  });

  it("keeps no copy it cannot store whole, and ignores records it cannot read", () => {
    const root = pageWithFrame();
    localStorage.setItem(lightFrameKey(), "old");
    const rec = captureLightFrame(root, null)!;
    storeLightFrame({ ...rec, html: "x".repeat(LIGHT_FRAME_MAX_CHARS) }, localStorage);
    expect(localStorage.getItem(lightFrameKey())).toBeNull();
    for (const raw of ["{", '{"v":2,"html":"","css":""}', "null"]) {
      localStorage.setItem(lightFrameKey(), raw);
      expect(readLightFrameRecord(localStorage)).toBeNull();
    }
  });
});
