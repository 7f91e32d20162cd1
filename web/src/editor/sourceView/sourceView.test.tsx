// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act } from "react";
import { EditorManager } from "../editorManager";
import { render, unmount } from "../testing/testRender";
import type { EditorSession } from "../editorSession";
import { shortcutText } from "../shortcuts/shortcutTable";
import { sessionWith, toEndOfFirstBlock, type } from "../testing/testSession";
import { MarkdownSourceView } from "./MarkdownSourceView";
import { sourceLines } from "./sourceLines";

let session: EditorSession | null = null;
afterEach(() => {
  unmount();
  session?.destroy();
  session = null;
  EditorManager.reset();
  vi.useRealTimers();
});

const rows = (host: HTMLElement) =>
  [...host.querySelectorAll(".markdown-source__lines tr")].map((tr) => [
    tr.children[0].textContent,
    tr.children[1].textContent,
  ]);

describe("the source view", () => {
  it("numbers the lines of a CRLF document as the file has them, and follows typing after the emit pause", async () => {
    const file = "# Title\r\n\r\nfirst line\r\nsame paragraph\r\n";
    session = await sessionWith(file);
    const shown = session;
    EditorManager.setView(shown.view);
    EditorManager.setCurrentMarkdownProvider((id) => (id === "doc" ? shown.getMarkdown() : null));
    const host = await render(<MarkdownSourceView docId="doc" onClose={() => undefined} />);
    const fileLines = file.split("\r\n").slice(0, -1);
    expect(rows(host)).toEqual(fileLines.map((line, i) => [String(i + 1), line]));

    vi.useFakeTimers();
    toEndOfFirstBlock(shown.view);
    type(shown.view, "!");
    expect(rows(host)[0][1]).toBe("# Title");
    await act(async () => vi.advanceTimersByTime(100));
    expect(rows(host)[0][1]).toBe("# Title!");
  });

  it.each([
    ["a\nb", ["a", "b"]],
    ["a\r\nb\r\n", ["a", "b"]],
    ["a\rb\n\n", ["a", "b", ""]],
    ["", [""]],
  ])("cuts %j into %j", (text, lines) => {
    expect(sourceLines(text)).toEqual(lines);
  });
});

describe("the shortcut table", () => {
  it("shows redo as Ctrl+Y elsewhere and as ⌘⇧Z on Apple systems", () => {
    expect(shortcutText("redo", false)).toBe("Ctrl+Y");
    expect(shortcutText("redo", true)).toBe("⌘⇧Z");
    expect(shortcutText("mathDisplay", false)).toBe("Ctrl+Shift+Alt+M");
  });
});
