// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { EditorSession } from "../editorSession";
import { sessionWith } from "../testing/testSession";
import { activeHeading, holdActiveHeading, trackActiveHeading } from "./activeHeading";
import { headings } from "./headingIndex";
import { insertTocBlock, removeTocBlocks, setTocExport, tocStatus } from "./tocCommands";

let session: EditorSession | null = null;
afterEach(() => {
  session?.destroy();
  session = null;
  vi.useRealTimers();
});

const names = (s: EditorSession) => {
  const out: string[] = [];
  s.view.state.doc.forEach((n) => out.push(n.type.name));
  return out;
};

describe("the heading index", () => {
  it("lists headings with text in document order, trimmed, and leaves out blank ones", async () => {
    session = await sessionWith("# One\n\n##    \n\ntext\n\n> ### Quoted  \n\n###### Six\n");
    expect(headings(session.view).map((h) => [h.level, h.text])).toEqual([
      [1, "One"],
      [3, "Quoted"],
      [6, "Six"],
    ]);
  });
});

describe("the TOC block", () => {
  it("goes right after leading front matter, with the cursor in the text block after it", async () => {
    session = await sessionWith("---\ntitle: x\n---\n\n# Head\n");
    expect(insertTocBlock(session.view, "top")).toBe(true);
    expect(names(session).slice(0, 3)).toEqual(["yaml_frontmatter", "toc", "heading"]);
    expect(session.view.state.selection.$from.parent.textContent).toBe("Head");
    expect(tocStatus(session.view.state.doc)).toEqual({ hasToc: true, exportEnabled: true });
    setTocExport(session.view, false);
    expect(tocStatus(session.view.state.doc)).toEqual({ hasToc: true, exportEnabled: false });
  });

  it("removing the only TOC of an otherwise empty document leaves one empty paragraph", async () => {
    session = await sessionWith("<!-- @node:toc -->\n");
    expect(names(session)).toEqual(["toc", "paragraph"]);
    expect(removeTocBlocks(session.view)).toBe(true);
    expect(names(session)).toEqual(["paragraph"]);
    expect(session.view.state.doc.textContent).toBe("");
  });
});

describe("the reading position", () => {
  it("keeps a clicked heading active while its smooth scroll runs and releases it 140 ms after the last scroll", async () => {
    session = await sessionWith("# A\n\ntext\n\n# B\n\ntext\n\n# C\n");
    const { view } = session;
    const items = headings(view);
    vi.useFakeTimers();
    const stop = trackActiveHeading(view, () => items);
    vi.advanceTimersToNextFrame();
    // Without layout every heading is at the top: the last one is read.
    expect(activeHeading.get()).toBe(String(items[2].pos));
    holdActiveHeading(String(items[0].pos));
    for (let i = 0; i < 5; i++) {
      window.dispatchEvent(new Event("scroll"));
      vi.advanceTimersByTime(100);
      vi.advanceTimersToNextFrame();
      expect(activeHeading.get()).toBe(String(items[0].pos));
    }
    vi.advanceTimersByTime(140);
    window.dispatchEvent(new Event("scroll"));
    vi.advanceTimersToNextFrame();
    expect(activeHeading.get()).toBe(String(items[2].pos));
    stop();
  });
});
