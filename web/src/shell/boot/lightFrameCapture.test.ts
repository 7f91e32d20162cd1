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
