// The application menu of the top bar: its command ids, the static model
// with five top-level menus, the model translated into menu items, and the
// command table that maps every command id to its action. No item carries an
// accelerator and none is hidden or disabled: a command that does not apply
// does nothing.
import type { MenuProps } from "antd";
import { createElement, useMemo } from "react";
import { useTranslation } from "react-i18next";
import type { MenuActions } from "../../ports/menuActions";
import type { WritingAidRecord } from "../../ports/preferences";
import { WRITING_AID_MENU_KEY, WRITING_AID_TOGGLES, useWritingAid } from "../../ui/hooks/writingAid";
import type { ViewControls } from "./layoutState";
import { LEFT_SIDER_TABS, LEFT_TAB_MENU_PREFIX, RIGHT_SIDER_TABS, RIGHT_TAB_MENU_PREFIX } from "./panelState";
import { frameText } from "./texts";

export const MENU_COMMANDS = Object.freeze({
  file: "file",
  new: "new",
  save: "save",
  closeDocument: "close-document",
  closeAllDocuments: "close-all-documents",
  quit: "quit",
  import: "import",
  importMarkdown: "import-markdown",
  export: "export",
  exportMarkdown: "export-markdown",
  exportHtml: "export-html",
  exportPdf: "export-pdf",
  exportPdfPlain: "export-pdf-plain",
  settings: "settings",
  edit: "edit",
  undo: "undo",
  redo: "redo",
  copy: "copy",
  copyPlainText: "copy-plain-text",
  copyMarkdown: "copy-markdown",
  copyHtmlInline: "copy-html-inline",
  paste: "paste",
  clear: "clear",
  find: "find",
  replace: "replace",
  insert: "insert",
  image: "image",
  formula: "formula",
  table: "table",
  chart: "chart",
  linkFootnotes: "link-footnotes",
  view: "view",
  themeDesigner: "theme-designer",
  fullscreen: "fullscreen",
  markdownSource: "markdown-source",
  help: "help",
  appreciate: "appreciate",
  feedback: "feedback",
  about: "about",
  loadDemo: "load-demo",
});

export const ZEN_MODE_COMMAND = "zenMode";

export type WritingAidFlag = (typeof WRITING_AID_TOGGLES)[number]["key"];

export type MenuModelItem =
  | { type: "item"; key: string; labelKey: string; aidKey?: WritingAidFlag; children?: MenuModelItem[] }
  | { type: "divider" };

const item = (key: string, labelKey: string, children?: MenuModelItem[]): MenuModelItem =>
  children ? { type: "item", key, labelKey, children } : { type: "item", key, labelKey };
const divider: MenuModelItem = { type: "divider" };
const C = MENU_COMMANDS;

const rightTabRows = RIGHT_SIDER_TABS.filter((t) => !t.contextOnly).map((t) => ({
  tab: t.tab,
  row: item(RIGHT_TAB_MENU_PREFIX + t.tab, t.menuLabelKey ?? t.labelKey),
}));
const rightTabRow = (tab: string) => rightTabRows.find((r) => r.tab === tab)!.row;
const HELP_TABS = ["cheatsheet", "shortcuts"];
const leftTabRow = (tab: string) =>
  item(LEFT_TAB_MENU_PREFIX + tab, LEFT_SIDER_TABS.find((t) => t.tab === tab)!.labelKey);

export const APP_MENU: readonly MenuModelItem[] = Object.freeze([
  item(C.file, "layout:menu.file", [
    item(C.new, "layout:menu.new"),
    item(C.save, "layout:menu.save"),
    divider,
    item(C.closeDocument, "layout:toolbar.closeDocument"),
    item(C.closeAllDocuments, "layout:menu.closeAllDocuments"),
    divider,
    item(C.import, "layout:menu.import", [item(C.importMarkdown, "documents:importMd")]),
    item(C.export, "layout:menu.export", [
      item(C.exportMarkdown, "documents:exportAsMarkdown"),
      divider,
      item(C.exportHtml, "documents:exportAsHtml"),
      item(C.exportPdf, "documents:exportAsPdf"),
      item(C.exportPdfPlain, "documents:exportAsPdfPlain"),
    ]),
    divider,
    item(C.settings, "layout:settings.title"),
    divider,
    item(C.quit, "layout:closeAsk.quit"),
  ]),
  item(C.edit, "layout:menu.edit", [
    item(C.undo, "layout:toolbar.undo"),
    item(C.redo, "layout:toolbar.redo"),
    divider,
    item(C.copy, "layout:menu.copy", [
      item(C.copyPlainText, "layout:menu.copyPlainText"),
      item(C.copyMarkdown, "layout:menu.copyMarkdown"),
      item(C.copyHtmlInline, "layout:toolbar.copyHtml"),
    ]),
    item(C.paste, "editor:contextMenu.paste"),
    divider,
    item(C.clear, "layout:menu.clear"),
    divider,
    item(C.find, "layout:menu.find"),
    item(C.replace, "layout:menu.replace"),
  ]),
  item(C.insert, "layout:menu.insert", [
    item(C.image, "layout:toolbar.image"),
    item(C.formula, "layout:toolbar.formula"),
    item(C.table, "layout:toolbar.table"),
    item(C.chart, "layout:menu.chart"),
    divider,
    item(C.linkFootnotes, "layout:toolbar.linkFootnotesAdd"),
  ]),
  item(C.view, "layout:menu.view", [
    rightTabRow("theme"),
    item(C.themeDesigner, "layout:siteNav.theme"),
    divider,
    item(ZEN_MODE_COMMAND, "layout:menu.zenMode"),
    item(C.fullscreen, "layout:contextMenu.fullscreen"),
    item(
      WRITING_AID_MENU_KEY,
      "layout:menu.writingAid",
      WRITING_AID_TOGGLES.map((t) => ({ type: "item" as const, key: t.menuKey, labelKey: t.labelKey, aidKey: t.key })),
    ),
    rightTabRow("writingAid"),
    divider,
    rightTabRow("frontmatter"),
    item(C.markdownSource, "editor:markdownSource.title"),
    divider,
    ...LEFT_SIDER_TABS.filter((t) => !HELP_TABS.includes(t.tab)).map((t) => leftTabRow(t.tab)),
  ]),
  item(C.help, "layout:menu.help", [
    item(C.appreciate, "layout:menu.appreciate"),
    item(C.feedback, "layout:menu.feedback"),
    item(C.about, "layout:menu.about"),
    divider,
    ...HELP_TABS.map(leftTabRow),
    divider,
    item(C.loadDemo, "layout:toolbar.loadDemo"),
  ]),
]);

type MenuItems = NonNullable<MenuProps["items"]>;
type Translate = (key: string, options?: Record<string, unknown>) => string;

/**
 * The model as menu items. A list holding an item with a writing-aid flag
 * gets a check column: "✓" before the flags that are on, an empty cell
 * before the others, so that the texts line up.
 */
export function buildMenuItems(
  t: Translate,
  aid: Pick<WritingAidRecord, WritingAidFlag>,
  model: readonly MenuModelItem[] = APP_MENU,
): MenuItems {
  const checkMode = model.some((m) => m.type === "item" && m.aidKey !== undefined);
  return model.map((m, i) => {
    if (m.type === "divider") return { type: "divider" as const, key: `divider-${i}` };
    const text = frameText(t, m.labelKey);
    const label = checkMode
      ? createElement(
          "span",
          { className: "editor-menu-label" },
          createElement("span", { className: "editor-menu-check" }, m.aidKey && aid[m.aidKey] ? "✓" : null),
          text,
        )
      : text;
    return m.children ? { key: m.key, label, children: buildMenuItems(t, aid, m.children) } : { key: m.key, label };
  });
}

/** What the frame hands the menu: its own handlers and the view controls of its layout. */
export interface MenuHandlers {
  createDocument(): void;
  closeDocument(): void;
  closeAllDocuments(): void;
  quit(): void;
  importDocument(): void;
  exportMarkdown(): void;
  exportHtml(): void;
  exportPdf(): void;
  exportPdfPlain(): void;
  view: Pick<ViewControls, "toggleZenMode" | "showLeftTab" | "showRightTab">;
  toggleMarkdownSource(): void;
  toggleFullscreen(): void;
  loadSampleDocument(): void;
}

/** The services the menu's own commands reach beside the frame's handlers. */
export interface MenuServices {
  actions: MenuActions;
  openSettings(): void;
  openAbout(): void;
  openThemeDesigner(): void;
  toggleWritingAidFlag(flag: WritingAidFlag): unknown;
}

/** One action per command id; the submenus have none. Every answer is ignored. */
export function buildMenuCommands(handlers: MenuHandlers, services: MenuServices): ReadonlyMap<string, () => void> {
  const { actions } = services;
  const nothing = () => undefined;
  const entries: Array<[string, () => unknown]> = [
    [ZEN_MODE_COMMAND, () => handlers.view.toggleZenMode()],
    ...LEFT_SIDER_TABS.map(({ tab }): [string, () => void] => [
      LEFT_TAB_MENU_PREFIX + tab,
      () => handlers.view.showLeftTab(tab),
    ]),
    ...RIGHT_SIDER_TABS.map(({ tab }): [string, () => void] => [
      RIGHT_TAB_MENU_PREFIX + tab,
      () => handlers.view.showRightTab(tab),
    ]),
    ...WRITING_AID_TOGGLES.map((t): [string, () => void] => [
      t.menuKey,
      () => void services.toggleWritingAidFlag(t.key),
    ]),
    [C.themeDesigner, () => services.openThemeDesigner()],
    [C.markdownSource, () => handlers.toggleMarkdownSource()],
    [C.fullscreen, () => handlers.toggleFullscreen()],
    [C.new, () => handlers.createDocument()],
    [C.save, () => void actions.runSave()],
    [C.closeDocument, () => handlers.closeDocument()],
    [C.closeAllDocuments, () => handlers.closeAllDocuments()],
    [C.quit, () => handlers.quit()],
    [C.importMarkdown, () => handlers.importDocument()],
    [C.exportMarkdown, () => handlers.exportMarkdown()],
    [C.exportHtml, () => handlers.exportHtml()],
    [C.exportPdf, () => handlers.exportPdf()],
    [C.exportPdfPlain, () => handlers.exportPdfPlain()],
    [C.loadDemo, () => handlers.loadSampleDocument()],
    [C.settings, () => services.openSettings()],
    [C.about, () => services.openAbout()],
    [C.undo, () => actions.runUndo()],
    [C.redo, () => actions.runRedo()],
    [C.copyPlainText, () => actions.runCopyPlainText()],
    [C.copyMarkdown, () => actions.runCopyMarkdown()],
    [C.copyHtmlInline, () => void actions.runCopyInlineHtml()],
    [C.paste, () => void actions.runPaste()],
    [C.clear, () => actions.runClear()],
    [C.find, () => actions.runFind()],
    [C.replace, () => actions.runReplace()],
    [C.image, () => actions.runInsertImage()],
    [C.formula, () => actions.runInsertFormula()],
    [C.table, () => actions.runInsertTable()],
    [C.chart, () => actions.runInsertChart()],
    [C.linkFootnotes, () => actions.runLinkFootnotes()],
    [C.feedback, nothing],
    [C.appreciate, nothing],
  ];
  return new Map(entries.map(([key, run]) => [key, () => void run()]));
}

export interface AppMenu {
  items: MenuItems;
  onClick: NonNullable<MenuProps["onClick"]>;
}

/** The translated menu and its click handler; a key without an entry does nothing. */
export function useAppMenu(handlers: MenuHandlers, services: MenuServices): AppMenu {
  const { t } = useTranslation();
  const aid = useWritingAid();
  const typewriterFollow = aid.typewriterFollow === true;
  const focusMode = aid.focusMode === true;
  const items = useMemo(() => buildMenuItems(t, { typewriterFollow, focusMode }), [t, typewriterFollow, focusMode]);
  const commands = useMemo(() => buildMenuCommands(handlers, services), [handlers, services]);
  const onClick = useMemo<AppMenu["onClick"]>(
    () =>
      ({ key }) =>
        commands.get(String(key))?.(),
    [commands],
  );
  return useMemo(() => ({ items, onClick }), [items, onClick]);
}
