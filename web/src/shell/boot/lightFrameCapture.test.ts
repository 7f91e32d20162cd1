// @vitest-environment jsdom
import { afterEach, expect, it, vi } from "vitest";
import { readLightFrameRecord } from "./lightFrame";
import { captureLightFrameInSlices, keepLightFrame } from "./lightFrameCapture";

afterEach(() => {
  vi.useRealTimers();
  document.head.innerHTML = "";
  document.body.innerHTML = "";
  localStorage.clear();
});

it("takes no copy while the editor is loading a document, and takes it once the document is in", async () => {
  vi.useFakeTimers();
  document.body.innerHTML = `<div id="root"><section class="markdown-editor" data-ready="false"><div class="ProseMirror"><p>Preview</p></div></section></div>`;
  const root = document.getElementById("root")!;
  const editor = root.querySelector(".markdown-editor")!;
  // Asked for again meanwhile, it still waits as one copy: the recapture's interval and one retry.
  for (const delay of [100, 200, 300]) keepLightFrame(root, () => "doc-1", delay);
  await vi.advanceTimersByTimeAsync(5000);
  expect(readLightFrameRecord(localStorage)).toBeNull();
  expect(vi.getTimerCount()).toBe(2);
  editor.setAttribute("data-ready", "true");
  editor.querySelector("p")!.textContent = "Loaded";
  await vi.advanceTimersByTimeAsync(1000);
  const rec = readLightFrameRecord(localStorage)!;
  expect(rec.html).toContain("Loaded");
  expect(rec.html).not.toContain("Preview");
});

it("a copy whose rules are matched in slices keeps the rules that apply, inside their media rules too, and the page as it was", async () => {
  document.head.innerHTML = `<style>.ProseMirror h1 { font-size: 30px } .unused { color: blue } @media (min-width: 1px) { .ProseMirror p { margin: 0 } .unused-too { color: red } }</style>`;
  document.body.innerHTML = `<div id="root"><section class="markdown-editor"><div class="ProseMirror"><h1>T</h1><p>x</p></div></section></div>`;
  const root = document.getElementById("root")!;
  const before = document.body.innerHTML;
  const rec = (await captureLightFrameInSlices(root, "doc-1", () => Promise.resolve()))!;
  expect(rec.css).toContain("h1 { font-size: 30px; }");
  expect(rec.css).toMatch(/@media \(min-width: 1px\) ?\{.*p \{ margin: 0px; \}/s);
  expect(rec.css).not.toContain("unused");
  expect(document.body.innerHTML).toBe(before);
});

it("a copy being matched gives way to an open begun meanwhile, and the document the open showed is copied after", async () => {
  // A fresh module: the copy keeper is installed once per page, on its first root.
  vi.resetModules();
  const { keepLightFrame: keep } = await import("./lightFrameCapture");
  const { noteOpenBegun } = await import("../../documents/openActivity");
  vi.useFakeTimers();
  // Each rule matched takes a whole slice, so the matching pauses after every rule.
  let clock = 0;
  vi.spyOn(performance, "now").mockImplementation(() => (clock += 10));
  const stores: string[] = [];
  const setItem = Storage.prototype.setItem;
  vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (this: Storage, key, value) {
    stores.push(value);
    setItem.call(this, key, value);
  });
  document.head.innerHTML = `<style>${Array.from({ length: 20 }, (_, i) => `.ProseMirror p.r${i} { margin: ${i}px }`).join(" ")}</style>`;
  document.body.innerHTML = `<div id="root"><section class="markdown-editor" data-ready="true"><div class="ProseMirror"><p>Left</p></div></section></div>`;
  const root = document.getElementById("root")!;
  const para = root.querySelector("p")!;
  keep(root, () => "doc-1", 0);
  await vi.advanceTimersByTimeAsync(3);
  // The open is asked for; the editor has not said it is loading yet.
  const end = noteOpenBegun();
  await vi.advanceTimersByTimeAsync(5000);
  expect(readLightFrameRecord(localStorage)).toBeNull();
  para.textContent = "Opened";
  end();
  await vi.advanceTimersByTimeAsync(2000);
  expect(readLightFrameRecord(localStorage)!.html).toContain("Opened");

  // An open begun and ended within one pause still drops the copy taken before it
  // (a new class makes the rules be matched again, in slices).
  para.className = "r1";
  keep(root, () => "doc-1", 0);
  await vi.advanceTimersByTimeAsync(3);
  para.textContent = "Opened again";
  noteOpenBegun()();
  await vi.advanceTimersByTimeAsync(2000);
  expect(readLightFrameRecord(localStorage)!.html).toContain("Opened again");
  // Neither copy taken before an open was ever stored.
  expect(stores.filter((text) => text.includes("Left") || text.includes('class=\\"r1\\">Opened<'))).toEqual([]);
  vi.restoreAllMocks();
});

it("the copy taken as the window hides is stored even while an open is under way", async () => {
  vi.resetModules();
  const { keepLightFrame: keep } = await import("./lightFrameCapture");
  const { noteOpenBegun } = await import("../../documents/openActivity");
  document.body.innerHTML = `<div id="root"><section class="markdown-editor" data-ready="true"><div class="ProseMirror"><p>Shown</p></div></section></div>`;
  const root = document.getElementById("root")!;
  keep(root, () => "doc-1", 60_000);
  const end = noteOpenBegun();
  window.dispatchEvent(new Event("pagehide"));
  end();
  expect(readLightFrameRecord(localStorage)!.html).toContain("Shown");
});

it("a copy being matched gives way to a key, begins again only once the keys pause, and the copy as the window hides does not wait", async () => {
  vi.resetModules();
  const { keepLightFrame: keep } = await import("./lightFrameCapture");
  vi.useFakeTimers();
  // Each reading of the clock is 10 ms on from the last (on top of the fake
  // time), so the matching pauses after every rule.
  let extra = 0;
  vi.spyOn(performance, "now").mockImplementation(() => Date.now() + (extra += 10));
  document.head.innerHTML = `<style>${Array.from({ length: 20 }, (_, i) => `.ProseMirror p.r${i} { margin: ${i}px }`).join(" ")}</style>`;
  document.body.innerHTML = `<div id="root"><section class="markdown-editor" data-ready="true"><div class="ProseMirror"><p>Before</p></div></section></div>`;
  const root = document.getElementById("root")!;
  const para = root.querySelector("p")!;
  const type = (text: string) => {
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "x" }));
    para.textContent = text;
  };
  keep(root, () => "doc-1", 0);
  await vi.advanceTimersByTimeAsync(3);
  type("Typed 0");
  // Keys a second apart: no copy is stored, neither the one begun before them nor a new one.
  for (let i = 1; i <= 5; i++) {
    await vi.advanceTimersByTimeAsync(1000);
    type(`Typed ${i}`);
  }
  await vi.advanceTimersByTimeAsync(1000);
  expect(readLightFrameRecord(localStorage)).toBeNull();
  await vi.advanceTimersByTimeAsync(4000);
  expect(readLightFrameRecord(localStorage)!.html).toContain("Typed 5");
  type("Typed 6");
  window.dispatchEvent(new Event("pagehide"));
  expect(readLightFrameRecord(localStorage)!.html).toContain("Typed 6");
  vi.restoreAllMocks();
});
