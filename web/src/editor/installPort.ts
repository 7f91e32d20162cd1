// Puts the editor behind the shell's editor port: the manager, the editor
// component and its toolbar, source view, side panels and commands, and the
// parse worker the entry script handed over.
import { translate } from "../i18n";
import { configureParserWorker } from "../markdown";
import { editorPort, takePendingParserWorkerFactory } from "../ports/editor";
import { setLinkDefaultText } from "./commands";
import { EditorManager } from "./editorManager";
import { openFindReplace, setFindReplaceMode } from "./findReplace/findReplacePlugin";
import { insertFootnoteReference, toggleLinkFootnotes } from "./footnotes/footnoteCommands";
import { MarkdownEditor } from "./MarkdownEditor";
import { MarkdownSourceView } from "./sourceView/MarkdownSourceView";
import { insertTable } from "./tables/tableCommands";
import { Toolbar } from "./toolbar/Toolbar";

let workerConfigured = false;

function configureWorker(factory: () => Worker): void {
  workerConfigured = true;
  configureParserWorker(factory as never);
}

export function installEditorPort(): () => void {
  setLinkDefaultText(() => translate("editor:core.linkDefaultText"));
  if (!workerConfigured) {
    const pending = takePendingParserWorkerFactory();
    if (pending) configureWorker(pending);
  }
  return editorPort.install({
    ...editorPort(),
    configureParserWorker: configureWorker,
    editorManager: EditorManager,
    MarkdownEditor,
    Toolbar,
    MarkdownSourceView,
    openFindReplace: (query) => void openFindReplace(query),
    setFindReplaceMode: (on) => void setFindReplaceMode(on),
    insertTable: (view, rows, columns) => insertTable(view, rows, columns),
    toggleLinkFootnotes: (view) => void toggleLinkFootnotes(view),
    insertFootnoteReference: (view) => void insertFootnoteReference(view),
    loadOutlinePanel: () => import("./outline/OutlinePanel"),
    loadMarkdownCheatsheet: () => import("./shortcuts/MarkdownCheatsheet"),
    loadCheatsheetShortcuts: () => import("./shortcuts/CheatsheetShortcuts"),
  });
}
