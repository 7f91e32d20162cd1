import { isValidElement, type ReactElement, type ReactNode } from "react";
import { describe, expect, it } from "vitest";
import { menuActionsPort, type MenuActions } from "../../ports/menuActions";
import {
  APP_MENU,
  buildMenuCommands,
  buildMenuItems,
  MENU_COMMANDS,
  type MenuHandlers,
  type MenuModelItem,
} from "./appMenu";

type Item = { key: string; label: ReactNode; children?: Item[] } | { type: "divider"; key: string };

/** The model's ids and labels, depth first, with "—" for dividers and an indent per level. */
function outline(model: readonly MenuModelItem[], depth = 0): string[] {
  return model.flatMap((m) =>
    m.type === "divider"
      ? [`${"  ".repeat(depth)}—`]
      : [`${"  ".repeat(depth)}${m.key} ${m.labelKey}`, ...outline(m.children ?? [], depth + 1)],
  );
}

describe("the application menu model", () => {
  it("has the five menus with their rows in display order", () => {
    expect(outline(APP_MENU)).toEqual([
      "file layout:menu.file",
      "  new layout:menu.new",
      "  save layout:menu.save",
      "  —",
      "  close-document layout:toolbar.closeDocument",
      "  close-all-documents layout:menu.closeAllDocuments",
      "  —",
      "  import layout:menu.import",
      "    import-markdown documents:importMd",
      "  export layout:menu.export",
      "    export-markdown documents:exportAsMarkdown",
      "    —",
      "    export-html documents:exportAsHtml",
      "    export-pdf documents:exportAsPdf",
      "    export-pdf-plain documents:exportAsPdfPlain",
      "  —",
      "  settings layout:settings.title",
      "  —",
      "  quit layout:closeAsk.quit",
      "edit layout:menu.edit",
      "  undo layout:toolbar.undo",
      "  redo layout:toolbar.redo",
      "  —",
      "  copy layout:menu.copy",
      "    copy-plain-text layout:menu.copyPlainText",
      "    copy-markdown layout:menu.copyMarkdown",
      "    copy-html-inline layout:toolbar.copyHtml",
      "  paste editor:contextMenu.paste",
      "  —",
      "  clear layout:menu.clear",
      "  —",
      "  find layout:menu.find",
      "  replace layout:menu.replace",
      "insert layout:menu.insert",
      "  image layout:toolbar.image",
      "  formula layout:toolbar.formula",
      "  table layout:toolbar.table",
      "  chart layout:menu.chart",
      "  —",
      "  link-footnotes layout:toolbar.linkFootnotesAdd",
      "view layout:menu.view",
      "  right-tab-theme layout:sider.tabs.theme",
      "  theme-designer layout:siteNav.theme",
      "  —",
      "  zenMode layout:menu.zenMode",
      "  fullscreen layout:contextMenu.fullscreen",
      "  writing-aid layout:menu.writingAid",
      "    writing-aid-typewriterFollow layout:menu.writingAidTypewriter",
      "    writing-aid-focusMode layout:menu.writingAidFocus",
      "  right-tab-writingAid layout:menu.writingAidSettings",
      "  —",
      "  right-tab-frontmatter layout:sider.tabs.frontmatter",
      "  markdown-source editor:markdownSource.title",
      "  —",
      "  left-tab-workspace layout:sider.tabs.workspace",
      "  left-tab-documents layout:sider.tabs.documents",
      "  left-tab-search layout:sider.tabs.search",
      "  left-tab-outline layout:sider.tabs.outline",
      "help layout:menu.help",
      "  appreciate layout:menu.appreciate",
      "  feedback layout:menu.feedback",
      "  about layout:menu.about",
      "  —",
      "  left-tab-cheatsheet layout:sider.tabs.cheatsheet",
      "  left-tab-shortcuts layout:sider.tabs.shortcuts",
      "  —",
      "  load-demo layout:toolbar.loadDemo",
    ]);
  });

  it("uses every fixed command id", () => {
    const keys = new Set(outline(APP_MENU).map((line) => line.trim().split(" ")[0]));
    expect(Object.values(MENU_COMMANDS).filter((id) => !keys.has(id))).toEqual([]);
  });
});

/** A record of which handler, view control, service or action each command reaches. */
function world() {
  const calls: string[] = [];
  const note =
    (name: string) =>
    (...args: unknown[]) => {
      calls.push(args.length ? `${name} ${args.join(",")}` : name);
      return false;
    };
  const handlers: MenuHandlers = {
    createDocument: note("createDocument"),
    closeDocument: note("closeDocument"),
    closeAllDocuments: note("closeAllDocuments"),
    quit: note("quit"),
    importDocument: note("importDocument"),
    exportMarkdown: note("exportMarkdown"),
    exportHtml: note("exportHtml"),
    exportPdf: note("exportPdf"),
    exportPdfPlain: note("exportPdfPlain"),
    view: {
      toggleZenMode: note("toggleZenMode"),
      showLeftTab: note("showLeftTab"),
      showRightTab: note("showRightTab"),
    },
    toggleMarkdownSource: note("toggleMarkdownSource"),
    toggleFullscreen: note("toggleFullscreen"),
    loadSampleDocument: note("loadSampleDocument"),
  };
  const actions = Object.fromEntries(
    Object.keys(menuActionsPort()).map((name) => [name, note(name)]),
  ) as unknown as MenuActions;
  const commands = buildMenuCommands(handlers, {
    actions,
    openSettings: note("openSettings"),
    openAbout: note("openAbout"),
    openThemeDesigner: note("openThemeDesigner"),
    toggleWritingAidFlag: note("toggleWritingAidFlag"),
  });
  return { calls, commands };
}

describe("the menu's command table", () => {
  it.each([
    ["new", "createDocument"],
    ["save", "runSave"],
    ["close-document", "closeDocument"],
    ["close-all-documents", "closeAllDocuments"],
    ["import-markdown", "importDocument"],
    ["export-markdown", "exportMarkdown"],
    ["export-html", "exportHtml"],
    ["export-pdf", "exportPdf"],
    ["export-pdf-plain", "exportPdfPlain"],
    ["settings", "openSettings"],
    ["quit", "quit"],
    ["undo", "runUndo"],
    ["redo", "runRedo"],
    ["copy-plain-text", "runCopyPlainText"],
    ["copy-markdown", "runCopyMarkdown"],
    ["copy-html-inline", "runCopyInlineHtml"],
    ["paste", "runPaste"],
    ["clear", "runClear"],
    ["find", "runFind"],
    ["replace", "runReplace"],
    ["image", "runInsertImage"],
    ["formula", "runInsertFormula"],
    ["table", "runInsertTable"],
    ["chart", "runInsertChart"],
    ["link-footnotes", "runLinkFootnotes"],
    ["right-tab-theme", "showRightTab theme"],
    ["right-tab-resourceInfo", "showRightTab resourceInfo"],
    ["theme-designer", "openThemeDesigner"],
    ["zenMode", "toggleZenMode"],
    ["fullscreen", "toggleFullscreen"],
    ["writing-aid-typewriterFollow", "toggleWritingAidFlag typewriterFollow"],
    ["writing-aid-focusMode", "toggleWritingAidFlag focusMode"],
    ["markdown-source", "toggleMarkdownSource"],
    ["left-tab-workspace", "showLeftTab workspace"],
    ["left-tab-shortcuts", "showLeftTab shortcuts"],
    ["about", "openAbout"],
    ["load-demo", "loadSampleDocument"],
  ])("%s runs %s", (key, expected) => {
    const { calls, commands } = world();
    commands.get(key)!();
    expect(calls).toEqual([expected]);
  });

  it("every item of the model has a command and no submenu has one; sponsor and feedback do nothing", () => {
    const { calls, commands } = world();
    const rows = outline(APP_MENU).filter((line) => !line.trim().startsWith("—"));
    const leaves = rows
      .filter((line, i) => (rows[i + 1]?.search(/\S/) ?? 0) <= line.search(/\S/))
      .map((line) => line.trim().split(" ")[0]!);
    const submenus = rows.map((line) => line.trim().split(" ")[0]!).filter((key) => !leaves.includes(key));
    expect(leaves.filter((key) => !commands.has(key))).toEqual([]);
    expect(submenus).toEqual(["file", "import", "export", "edit", "copy", "insert", "view", "writing-aid", "help"]);
    expect(submenus.filter((key) => commands.has(key))).toEqual([]);
    commands.get("appreciate")!();
    commands.get("feedback")!();
    expect(calls).toEqual([]);
  });
});

const textOf = (node: ReactNode): string =>
  typeof node === "string"
    ? node
    : isValidElement(node)
      ? [(node as ReactElement<{ children?: ReactNode }>).props.children].flat().map(textOf).join("")
      : "";
const checkOf = (label: ReactNode) => {
  const cells = [(label as ReactElement<{ children: ReactNode[] }>).props.children].flat() as ReactNode[];
  return textOf(cells[0]);
};

describe("the translated menu", () => {
  const t = (key: string) => `«${key}»`;
  const find = (items: Item[], key: string): Item | undefined =>
    items
      .flatMap((i) => ("children" in i && i.children ? [i, ...i.children.flatMap((c) => find([c], key) ?? [])] : [i]))
      .find((i) => i.key === key);

  it.each([
    [{ typewriterFollow: false, focusMode: false }, ["", ""]],
    [{ typewriterFollow: true, focusMode: false }, ["✓", ""]],
    [{ typewriterFollow: true, focusMode: true }, ["✓", "✓"]],
  ])("the writing-aid rows carry a check column: %j", (aid, marks) => {
    const items = buildMenuItems(t, aid) as Item[];
    const aidMenu = find(items, "writing-aid") as { children: Array<{ label: ReactNode }> };
    expect(aidMenu.children.map((c) => checkOf(c.label))).toEqual(marks);
    expect(aidMenu.children.map((c) => textOf(c.label))).toEqual(
      ["«layout:menu.writingAidTypewriter»", "«layout:menu.writingAidFocus»"].map((l, i) => marks[i] + l),
    );
  });

  it("no other list has a check column", () => {
    const items = buildMenuItems(t, { typewriterFollow: true, focusMode: true }) as Item[];
    const plain = (list: Item[]): boolean =>
      list.every(
        (i) =>
          "type" in i ||
          i.key.startsWith("writing-aid-") ||
          (typeof i.label === "string" && (!i.children || plain(i.children))),
      );
    expect(plain(items)).toBe(true);
  });

  it("a key whose text is missing in its own namespace falls back to the frame's copy", () => {
    const missing = (key: string, options?: Record<string, unknown>) =>
      key.startsWith("documents:exportAsPdf") ? String(options?.defaultValue) : `«${key}»`;
    const items = buildMenuItems(missing, { typewriterFollow: false, focusMode: false }) as Item[];
    const labelOf = (key: string) => (find(items, key) as { label: ReactNode }).label;
    expect(labelOf("export-pdf")).toBe("«layout:menu.exportPdf»");
    expect(labelOf("export-markdown")).toBe("«documents:exportAsMarkdown»");
  });
});
