// @vitest-environment jsdom
import { afterEach, expect, it, vi } from "vitest";
import { readLightFrameRecord } from "./lightFrame";
import { keepLightFrame } from "./lightFrameCapture";

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = "";
  localStorage.clear();
});

it("takes no copy while the editor is loading a document, and takes it once the document is in", () => {
  vi.useFakeTimers();
  document.body.innerHTML = `<div id="root"><section class="markdown-editor" data-ready="false"><div class="ProseMirror"><p>Preview</p></div></section></div>`;
  const root = document.getElementById("root")!;
  const editor = root.querySelector(".markdown-editor")!;
  keepLightFrame(root, () => "doc-1", 100);
  vi.advanceTimersByTime(5000);
  expect(readLightFrameRecord(localStorage)).toBeNull();
  editor.setAttribute("data-ready", "true");
  editor.querySelector("p")!.textContent = "Loaded";
  vi.advanceTimersByTime(1000);
  const rec = readLightFrameRecord(localStorage)!;
  expect(rec.html).toContain("Loaded");
  expect(rec.html).not.toContain("Preview");
});
