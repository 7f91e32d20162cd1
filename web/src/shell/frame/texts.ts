// Texts the frame shows under keys of namespaces that other features fill.
// Until such a key has its text, the frame's own copy in the layout
// namespace stands in, so that no raw key ever reaches the window.
const STAND_INS: Readonly<Record<string, string>> = {
  "editor:core.saving": "layout:statusBar.saving",
  "editor:core.unsavedShort": "layout:statusBar.unsaved",
  "editor:core.unsavedHint": "layout:statusBar.unsavedHint",
  "editor:core.saveRetryHint": "layout:statusBar.saveRetryHint",
  "editor:markdownSource.title": "layout:statusBar.markdownSource",
  "editor:markdownSource.showTip": "layout:statusBar.markdownSourceTip",
  "editor:contextMenu.paste": "layout:menu.paste",
  "editor:clipboard.copying": "layout:menu.copying",
  "documents:exportAsPdf": "layout:menu.exportPdf",
  "documents:exportAsPdfPlain": "layout:menu.exportPdfPlain",
};

type Translate = (key: string, options?: Record<string, unknown>) => string;

/** The key's text, or its stand-in's while the key has none. */
export function frameText(t: Translate, key: string, vars?: Record<string, unknown>): string {
  const standIn = STAND_INS[key];
  return standIn ? t(key, { ...vars, defaultValue: t(standIn, vars) }) : t(key, vars);
}
