// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { DocumentEntry, DocumentListProps, EditorTabBarProps, Workset } from "../ports/documents";
import { DocumentList } from "./DocumentList";
import { draftMap } from "./draftMap";
import { EditorTabBar } from "./EditorTabBar";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const docs: DocumentEntry[] = ["a", "b", "c"].map((n, i) => ({
  id: n,
  filePath: `/d/${n}.md`,
  createdAt: 1,
  updatedAt: 10 - i,
  rev: 0,
}));

let root: Root | null = null;
let host: HTMLElement | null = null;

async function render(node: React.ReactNode) {
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  await act(async () => root!.render(node));
  return host;
}

afterEach(async () => {
  await act(async () => root?.unmount());
  host?.remove();
  root = null;
  draftMap.dropDraft("b");
});

function tabBarProps(workset: Workset): EditorTabBarProps {
  return {
    workset,
    documents: docs,
    onActivate: vi.fn(async () => "opened" as const),
    onClose: vi.fn(),
    onCloseOthers: vi.fn(),
    onCloseToRight: vi.fn(),
    onCloseSaved: vi.fn(),
    onCloseAll: vi.fn(),
    onKeepOpen: vi.fn(),
    onTogglePin: vi.fn(),
    onMove: vi.fn(),
    onRename: vi.fn(),
    onSave: vi.fn(),
    onReopenClosed: vi.fn(),
  };
}

// The items of an element's context menu as it opens, each with whether it can be chosen; the menu closes again.
async function contextMenuOf(el: Element): Promise<Record<string, boolean>> {
  await act(async () => void el.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true })));
  const menus = [...document.querySelectorAll(".ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu")];
  const items = Object.fromEntries(
    [...menus.at(-1)!.querySelectorAll("[data-menu-id]")].map((item) => [
      item.getAttribute("data-menu-id")!.replace(/^.*-/, ""),
      !item.classList.contains("ant-dropdown-menu-item-disabled"),
    ]),
  );
  await act(async () => void document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
  return items;
}

const key = (init: KeyboardEventInit) =>
  act(async () => void window.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, ...init })));

describe("the tab strip", () => {
  const workset: Workset = {
    slots: [
      { key: "a", pinned: true },
      { key: "b", pinned: false, preview: true },
      { key: "resource:/d/p.png", pinned: false },
    ],
    activeKey: "a",
    recentClosed: [],
  };

  it("draws a tab per slot with its name, preview and unsaved marks, and the path as tooltip", async () => {
    draftMap.stashDraft("b", "typed");
    const el = await render(<EditorTabBar {...tabBarProps(workset)} />);
    const tabs = [...el.querySelectorAll<HTMLElement>("[role=tab]")];
    expect(tabs.map((t) => t.querySelector(".editor-tabs__name")!.textContent)).toEqual(["a", "b", "p.png"]);
    expect(tabs.map((t) => t.getAttribute("aria-selected"))).toEqual(["true", "false", "false"]);
    expect(tabs[1]!.className).toContain("editor-tabs__tab--preview");
    expect(tabs[1]!.title).toBe("/d/b.md (preview)");
    expect(tabs[1]!.querySelector(".editor-tabs__mark")).not.toBeNull();
    expect(tabs[0]!.querySelector(".editor-tabs__mark")).toBeNull();
  });

  it("a change of the active tab, a preview kept open or a draft shows at once in its tab and in the tab's menu", async () => {
    const props = tabBarProps(workset);
    const el = await render(<EditorTabBar {...props} />);
    const tab = (key: string) => el.querySelector<HTMLElement>(`[data-tab-key="${key}"]`)!;
    const seen = () =>
      ["a", "b"].map((key) => [
        tab(key).getAttribute("aria-selected"),
        tab(key).classList.contains("editor-tabs__tab--preview"),
        tab(key).querySelector(".editor-tabs__mark") !== null,
      ]);
    const menuOf = (key: string) => contextMenuOf(tab(key));
    expect((await menuOf("b")).keepOpen).toBe(true);
    expect((await menuOf("b")).save).toBeUndefined();

    const kept = {
      ...workset,
      activeKey: "b",
      slots: [workset.slots[0]!, { key: "b", pinned: false }, workset.slots[2]!],
    };
    await act(async () => root!.render(<EditorTabBar {...props} workset={kept} />));
    await act(async () => draftMap.stashDraft("b", "typed"));
    expect(seen()).toEqual([
      ["false", false, false],
      ["true", false, true],
    ]);
    const menu = await menuOf("b");
    expect([menu.keepOpen, menu.save]).toEqual([false, true]);
  });

  it("hides itself without tabs", async () => {
    const el = await render(<EditorTabBar {...tabBarProps({ slots: [], activeKey: null, recentClosed: [] })} />);
    expect(el.innerHTML).toBe("");
  });

  it("answers clicks, double clicks on a preview and middle clicks", async () => {
    const props = tabBarProps(workset);
    const el = await render(<EditorTabBar {...props} />);
    const tabs = el.querySelectorAll<HTMLElement>("[role=tab]");
    await act(async () => tabs[2]!.click());
    expect(props.onActivate).toHaveBeenCalledWith("resource:/d/p.png");
    await act(async () => void tabs[1]!.dispatchEvent(new MouseEvent("dblclick", { bubbles: true })));
    expect(props.onKeepOpen).toHaveBeenCalledWith("b");
    await act(async () => void tabs[0]!.dispatchEvent(new MouseEvent("auxclick", { bubbles: true, button: 1 })));
    expect(props.onClose).toHaveBeenCalledWith("a");
  });

  it("a clicked tab shows active until the workset has it or its switch did not open", async () => {
    const activeOf = (el: HTMLElement) => el.querySelector("[aria-selected=true]")?.getAttribute("data-tab-key");
    const cases: Array<[string, () => Promise<unknown>, string]> = [
      ["opened", async () => "opened", "b"],
      ["stale", async () => "stale", "a"],
      ["nothing said", async () => undefined, "a"],
      ["failed", async () => Promise.reject(new Error("read")), "a"],
    ];
    for (const [name, answer, shown] of cases) {
      const props = { ...tabBarProps(workset), onActivate: vi.fn(answer) as EditorTabBarProps["onActivate"] };
      const el = await render(<EditorTabBar {...props} />);
      await act(async () => el.querySelector<HTMLElement>('[data-tab-key="b"]')!.click());
      expect([name, activeOf(el)]).toEqual([name, shown]);
      // The workset moves to the clicked tab, then back: the click is not shown again.
      await act(async () => root!.render(<EditorTabBar {...props} workset={{ ...workset, activeKey: "b" }} />));
      expect([name, activeOf(el)]).toEqual([name, "b"]);
      await act(async () => root!.render(<EditorTabBar {...props} workset={workset} />));
      expect([name, activeOf(el)]).toEqual([name, "a"]);
      await act(async () => root!.unmount());
      host!.remove();
    }
  });

  it("answers the tab keys, except while the user types", async () => {
    const props = tabBarProps(workset);
    await render(<EditorTabBar {...props} />);
    await key({ key: "2", ctrlKey: true });
    expect(props.onActivate).toHaveBeenLastCalledWith("b");
    await key({ key: "PageUp", ctrlKey: true });
    expect(props.onActivate).toHaveBeenLastCalledWith("resource:/d/p.png");
    await key({ key: "ArrowRight", altKey: true });
    expect(props.onMove).toHaveBeenCalledWith("a", "b", "after");
    await key({ key: "w", ctrlKey: true });
    expect(props.onClose).toHaveBeenCalledWith("a");
    await key({ key: "T", ctrlKey: true, shiftKey: true });
    expect(props.onReopenClosed).toHaveBeenCalledTimes(1);

    const input = document.createElement("input");
    document.body.appendChild(input);
    await act(
      async () => void input.dispatchEvent(new KeyboardEvent("keydown", { key: "w", ctrlKey: true, bubbles: true })),
    );
    expect(props.onClose).toHaveBeenCalledTimes(1);
    input.remove();
  });

  it("says so at the end instead of moving past it", async () => {
    const props = tabBarProps(workset);
    const el = await render(<EditorTabBar {...props} />);
    await key({ key: "ArrowLeft", altKey: true });
    expect(props.onMove).not.toHaveBeenCalled();
    expect(el.querySelector(".editor-tabs__announce")!.textContent).toBe("documents:tabMoveBoundary");
  });
});

function listProps(): DocumentListProps {
  return {
    documents: docs,
    activeDocId: "a",
    onCreate: vi.fn(),
    onImport: vi.fn(),
    onSelect: vi.fn(async () => "opened" as const),
    onClose: vi.fn(),
    onRename: vi.fn(),
    onDeleteOne: vi.fn(async () => null),
    onRemoveMany: vi.fn(async () => null),
    onExportOne: vi.fn(),
    onRestorePreviousVersion: vi.fn(),
    onCheckPreviousVersion: vi.fn(async () => false),
  };
}

function press(el: Element, init: PointerEventInit = {}) {
  const opts = { bubbles: true, button: 0, clientX: 10, clientY: 10, ...init };
  el.dispatchEvent(new PointerEvent("pointerdown", opts));
  el.dispatchEvent(new PointerEvent("pointerup", opts));
}

describe("the document list", () => {
  it("a click opens the row as a preview; Ctrl and Shift clicks select without opening", async () => {
    const props = listProps();
    const el = await render(<DocumentList {...props} />);
    const row = (id: string) => el.querySelector(`[data-doc-id="${id}"] .document-list__name`)!;
    await act(async () => press(row("b")));
    expect(props.onSelect).toHaveBeenCalledWith("b");
    await act(async () => press(row("c"), { shiftKey: true }));
    expect(props.onSelect).toHaveBeenCalledTimes(1);
    expect([...el.querySelectorAll("[aria-selected=true]")].map((r) => (r as HTMLElement).dataset.docId)).toEqual([
      "b",
      "c",
    ]);
    expect(el.querySelector(".document-list__selection")!.textContent).toContain("documents:selectionBar");
    await act(async () => press(el.querySelector(".document-list__rows")!));
    expect(el.querySelector(".document-list__selection")).toBeNull();
  });

  it("each change of the active document, a draft or a name shows at once in its row and in the row's menu", async () => {
    const props = listProps();
    const el = await render(<DocumentList {...props} />);
    const rerender = (next: Partial<DocumentListProps>) =>
      act(async () => root!.render(<DocumentList {...props} {...next} />));
    const row = (id: string) => el.querySelector<HTMLElement>(`[data-doc-id="${id}"]`)!;
    const rowsSeen = () =>
      ["a", "b", "c"].map((id) => [
        row(id).classList.contains("document-list__row--active"),
        row(id).querySelector(".editor-tabs__mark") !== null,
        row(id).querySelector(".document-list__name")!.textContent,
      ]);
    // The items of a row's menu as it opens: the active row's has Close.
    const menuOf = async (id: string) => Object.keys(await contextMenuOf(row(id)));
    expect(await menuOf("a")).toContain("close");
    expect(await menuOf("b")).not.toContain("close");

    await rerender({ activeDocId: "b" });
    await act(async () => draftMap.stashDraft("b", "typed"));
    await rerender({ activeDocId: "b", documents: [docs[0]!, { ...docs[1]!, filePath: "/d/renamed.md" }, docs[2]!] });
    expect(rowsSeen()).toEqual([
      [false, false, "a"],
      [true, true, "renamed"],
      [false, false, "c"],
    ]);
    expect(await menuOf("a")).not.toContain("close");
    expect(await menuOf("b")).toContain("close");
  });

  it("an empty library offers to create or import", async () => {
    const props = { ...listProps(), documents: [], activeDocId: null };
    const el = await render(<DocumentList {...props} />);
    expect(el.textContent).toContain("documents:empty");
    expect(el.querySelectorAll(".document-list__empty button")).toHaveLength(2);
  });
});
