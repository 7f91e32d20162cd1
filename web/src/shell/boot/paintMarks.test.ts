// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { watchDocumentPaint } from "./paintMarks";

const settle = () => new Promise((r) => setTimeout(r, 50));

describe("the document-painted start-up mark", () => {
  afterEach(() => {
    document.body.innerHTML = "";
  });

  it("is put down once, after the editor shows text, and not for an empty editor or text elsewhere", async () => {
    const root = document.createElement("div");
    document.body.appendChild(root);
    const mark = vi.fn();
    watchDocumentPaint(root, 60_000, mark);
    root.innerHTML = '<p>Elsewhere</p><div data-testid="markdown-editor"><div class="ProseMirror"><p> </p></div></div>';
    await settle();
    expect(mark).not.toHaveBeenCalled();
    root.querySelector(".ProseMirror p")!.textContent = "First line";
    await settle();
    root.querySelector(".ProseMirror p")!.textContent = "Second line";
    await settle();
    expect(mark.mock.calls).toEqual([["boot.documentPainted"]]);
  });

  it("stops watching after its patience when no document comes", async () => {
    vi.useFakeTimers();
    try {
      const root = document.createElement("div");
      const mark = vi.fn();
      watchDocumentPaint(root, 1000, mark);
      vi.advanceTimersByTime(1001);
      vi.useRealTimers();
      root.innerHTML = '<div data-testid="markdown-editor"><div class="ProseMirror"><p>Late</p></div></div>';
      await settle();
      expect(mark).not.toHaveBeenCalled();
    } finally {
      vi.useRealTimers();
    }
  });
});
