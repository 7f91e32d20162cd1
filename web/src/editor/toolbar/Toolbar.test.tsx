// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act } from "react";
import { EditorManager } from "../editorManager";
import { render, unmount } from "../testing/testRender";
import type { EditorSession } from "../editorSession";
import { computeSelectionState } from "../selectionState";
import { selectText, sessionWith } from "../testing/testSession";
import { editorCommandHooks } from "../useEditorCommands";
import { Toolbar } from "./Toolbar";

let session: EditorSession | null = null;
afterEach(() => {
  unmount();
  session?.destroy();
  session = null;
  EditorManager.reset();
});

async function toolbarOver(markdown: string, cursorAfter: string): Promise<HTMLElement> {
  session = await sessionWith(markdown);
  const shown = session;
  selectText(shown.view, cursorAfter, true);
  EditorManager.setView(shown.view);
  EditorManager.setCommands(editorCommandHooks({ view: () => shown.view }));
  EditorManager.setSelectionState(computeSelectionState(shown.view.state));
  return render(<Toolbar visible />);
}

const pressed = (host: HTMLElement, key: string) =>
  host.querySelector(`[data-toolbar-item="${key}"]`)?.getAttribute("aria-pressed");

describe("the toolbar", () => {
  it("marks the task list button in a task list and the bullet list button only in a plain bullet list", async () => {
    const host = await toolbarOver("- [ ] todo\n\ntext\n\n- item\n", "todo");
    expect(pressed(host, "task-list")).toBe("true");
    expect(pressed(host, "ul")).toBe("false");
    const { view } = session!;
    selectText(view, "item", true);
    await act(async () => EditorManager.setSelectionState(computeSelectionState(view.state)));
    expect(pressed(host, "ul")).toBe("true");
    expect(pressed(host, "task-list")).toBe("false");
  });

  it("inserts a table at the cursor and publishes its height as the page's toolbar offset", async () => {
    const host = await toolbarOver("before\n", "before");
    expect(document.documentElement.style.getPropertyValue("--app-toolbar-offset")).toMatch(/^\d+px$/);
    await act(async () => (host.querySelector('[data-toolbar-item="table"]') as HTMLButtonElement).click());
    expect(session!.getMarkdown()).toBe("before\n\n|   |   |   |\n| - | - | - |\n|   |   |   |\n|   |   |   |\n");
    unmount();
    expect(document.documentElement.style.getPropertyValue("--app-toolbar-offset")).toBe("0px");
  });

  it("acts on and shows the state of the view shown now, after the editor switched to another document", async () => {
    const host = await toolbarOver("first\n", "first");
    const first = session!;
    const heading = () => host.querySelector('[data-toolbar-item="heading-selector"]')!.textContent;
    expect([heading(), pressed(host, "bold"), pressed(host, "undo")]).toEqual(["P", "false", "false"]);
    session = await sessionWith("# **Title**\n");
    const second = session;
    selectText(second.view, "Title");
    await act(async () => {
      EditorManager.setView(second.view);
      EditorManager.setCommands(editorCommandHooks({ view: () => second.view }));
      EditorManager.setSelectionState(computeSelectionState(second.view.state));
    });
    expect([heading(), pressed(host, "bold")]).toEqual(["H1", "true"]);
    await act(async () => (host.querySelector('[data-toolbar-item="bold"]') as HTMLButtonElement).click());
    await act(async () => EditorManager.setSelectionState(computeSelectionState(second.view.state)));
    expect([second.getMarkdown(), pressed(host, "bold"), pressed(host, "undo")]).toEqual([
      "# Title\n",
      "false",
      "true",
    ]);
    await act(async () => (host.querySelector('[data-toolbar-item="table"]') as HTMLButtonElement).click());
    expect(first.getMarkdown()).toBe("first\n");
    expect(second.getMarkdown()).toMatch(/^# Title\n\n\|/);
    first.destroy();
  });

  it("adds the front matter with the document's title, then shows and hides it, the button following each state", async () => {
    session = await sessionWith("body\n");
    const shown = session;
    EditorManager.setView(shown.view);
    EditorManager.setCommands(editorCommandHooks({ view: () => shown.view }));
    const host = await render(<Toolbar visible documentTitle="周报" />);
    const button = () => host.querySelector('[data-toolbar-item="yaml"]') as HTMLButtonElement;
    const states: Array<[string | null, string | null]> = [
      [button().getAttribute("aria-label"), pressed(host, "yaml") ?? null],
    ];
    for (let i = 0; i < 3; i++) {
      await act(async () => button().click());
      states.push([button().getAttribute("aria-label"), pressed(host, "yaml") ?? null]);
    }
    expect(states).toEqual([
      ["toolbar.yamlAdd", "false"],
      ["toolbar.yamlShow", "false"],
      ["toolbar.yamlHide", "true"],
      ["toolbar.yamlShow", "false"],
    ]);
    expect(shown.getMarkdown()).toMatch(/^---\n(.*\n)*title: "周报"\n(.*\n)*---\n\nbody\n$/);
  });
});
