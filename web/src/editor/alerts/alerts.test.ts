// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { TextSelection } from "prosemirror-state";
import type { EditorSession } from "../editorSession";
import { sessionWith, type } from "../testing/testSession";
import { alertTarget, setAlertTitle, setAlertType, toggleAlertTitle } from "./alertPlugin";

let session: EditorSession | null = null;
afterEach(() => {
  session?.destroy();
  session = null;
});

/** A session with the cursor at the end of the alert's first paragraph. */
async function inQuote(markdown: string): Promise<EditorSession> {
  session = await sessionWith(markdown);
  let at = -1;
  session.view.state.doc.descendants((node, pos) => {
    if (at < 0 && node.type.name === "paragraph") at = pos + node.nodeSize - 1;
    return at < 0;
  });
  session.view.dispatch(session.view.state.tr.setSelection(TextSelection.create(session.view.state.doc, at)));
  return session;
}

const quotePos = () => alertTarget.get()!.pos;

describe("alert markers", () => {
  it.each(["warning", "Warning", "WARNING", "wArNiNg"])(
    "the marker [!%s] reads as a warning and is written back upper case, unescaped, once the block changes",
    async (word) => {
      const s = await inQuote(`> [!${word}]\n> Mind the step.\n`);
      expect(alertTarget.get()).toMatchObject({ alertType: "warning", alertTitle: null, showTitle: true });
      type(s.view, "!");
      expect(s.getMarkdown()).toBe("> [!WARNING]\n>\n> Mind the step.!\n");
    },
  );

  it("text after the marker on its line stays the first paragraph of the content", async () => {
    const s = await inQuote("> [!NOTE] Read this first.\n");
    expect(s.view.state.doc.firstChild!.firstChild!.textContent).toBe("Read this first.");
  });

  it("a custom title with the title hidden is written as the directive with title and show=false", async () => {
    const s = await inQuote("> [!TIP]\n> Body.\n");
    setAlertTitle(s.view, quotePos(), '  注"意\n');
    toggleAlertTitle(s.view, quotePos());
    expect(s.getMarkdown()).toBe('> [!TIP]\n>\n> <!-- @node:blockquote title="注意" show=false -->\n>\n> Body.\n');
  });

  it("choosing default makes a plain quote and drops the directive", async () => {
    const s = await inQuote('> [!TIP]\n>\n> <!-- @node:blockquote title="Hint" -->\n>\n> Body.\n');
    expect(alertTarget.get()?.alertTitle).toBe("Hint");
    setAlertType(s.view, quotePos(), null);
    expect(s.getMarkdown()).toBe("> Body.\n");
  });

  it("a title from the document is shown as text", async () => {
    const s = await inQuote(
      '> [!NOTE]\n>\n> <!-- @node:blockquote title="<img src=x onerror=alert(1)>" -->\n>\n> Body.\n',
    );
    const title = s.view.dom.querySelector(".ravlomd-alert-title")!;
    expect(title.textContent).toBe("<img src=x onerror=alert(1)>");
    expect(title.querySelector("img")).toBeNull();
  });
});
