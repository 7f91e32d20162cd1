// Puts the editor behind the shell's editor port: the manager, the editor
// component and its toolbar, source view, side panels and commands, and the
// parse worker the entry script handed over.
import { translate } from "../i18n";
import { installImagesPort } from "../images/install";
import { configureParserWorker } from "../markdown";
import { editorPort, takePendingParserWorkerFactory } from "../ports/editor";
import { mediaPort } from "../ports/media";
import { lazyFrontmatterPanel } from "./frontMatter/lazyPanel";
import {
  injectFrontmatterDates,
  isFrontmatterNodeSelection,
  onDocumentPropertiesRequest,
  setFrontmatterEditorSource,
} from "./frontMatter/blockState";
import { useFrontmatterPresence } from "./frontMatter/panelStore";
import { insertDefaultMermaidBlock } from "./diagram/plugin";
import { insertEmptyMathBlock } from "./math/plugin";
import { setLinkDefaultText } from "./commands";
import { EditorManager } from "./editorManager";
import { openFindReplace, setFindReplaceMode } from "./findReplace/findReplacePlugin";
import { insertFootnoteReference, toggleLinkFootnotes } from "./footnotes/footnoteCommands";
import { MarkdownEditor } from "./MarkdownEditor";
import {
  activeDocumentDir,
  installReferenceHandlers,
  setReferenceBasePath,
  setReferenceHandlers,
} from "./links/openLink";
import { setLinkTooltipDefaultText } from "./links/linkTooltip";
import { markdownReference } from "../documents/linkTarget";
import { fileKindOf } from "../documents/fileKinds";
import {
  copyMarkdownOfSelection,
  copyPlainTextOfSelection,
  copyToClipboardAction,
  pasteClipboardText,
  pasteMarkdown,
} from "./clipboard/clipboard";
import { probeDropPaths } from "./dropPathProbe";
import { openImageInsertDialog } from "./image/imagePlugin";
import { materialiseInView } from "./image/materialise";
import { registerInsertAction } from "./insertActions";
import { registerRichBlockInserts } from "./blocks";
import { LazyWritingAidPanel, preloadWritingAidPanel } from "./writingAid/lazyPanel";
import "./writingAid/writingAid.css";
import { insertTable } from "./tables/tableCommands";
import { Toolbar } from "./toolbar/Toolbar";

let workerConfigured = false;

function configureWorker(factory: () => Worker): void {
  workerConfigured = true;
  configureParserWorker(factory as never);
}

export function installEditorPort(): () => void {
  setLinkDefaultText(() => translate("editor:core.linkDefaultText"));
  setLinkTooltipDefaultText(() => translate("editor:core.linkDefaultText"));
  installReferenceHandlers();
  if (!workerConfigured) {
    const pending = takePendingParserWorkerFactory();
    if (pending) configureWorker(pending);
  }
  setFrontmatterEditorSource(() => EditorManager.getState().view);
  const removeMedia = mediaPort.install({
    ...mediaPort(),
    FrontmatterPanel: lazyFrontmatterPanel,
    onDocumentPropertiesRequest,
    injectFrontmatterDates,
    isFrontmatterNodeSelection,
    insertEmptyMathBlock,
    insertDefaultMermaidBlock,
    useFrontmatterPresence,
    WritingAidPanel: LazyWritingAidPanel,
    openImageInsertDialog,
  });
  preloadWritingAidPanel();
  const removeImages = installImagesPort(materialiseInView);
  const removeImageInsert = registerInsertAction("image", openImageInsertDialog);
  const removeRichInserts = registerRichBlockInserts();
  const removeEditor = editorPort.install({
    ...editorPort(),
    configureParserWorker: configureWorker,
    editorManager: EditorManager,
    MarkdownEditor,
    setReferenceHandlers,
    setReferenceBasePath,
    installReferenceHandlers,
    activeDocumentDir,
    fileKindOf,
    markdownReference,
    copyMarkdownOfSelection,
    copyPlainTextOfSelection,
    copyToClipboardAction,
    pasteClipboardText,
    pasteMarkdown,
    probeDropPaths,
    openImageInsertDialog,
    Toolbar,
    loadMarkdownSourceView: () => import("./sourceView/MarkdownSourceView"),
    openFindReplace: (query) => void openFindReplace(query),
    setFindReplaceMode: (on) => void setFindReplaceMode(on),
    insertTable: (view, rows, columns) => insertTable(view, rows, columns),
    toggleLinkFootnotes: (view) => void toggleLinkFootnotes(view),
    insertFootnoteReference: (view) => void insertFootnoteReference(view),
    loadOutlinePanel: () => import("./outline/OutlinePanel"),
    loadMarkdownCheatsheet: () => import("./shortcuts/MarkdownCheatsheet"),
    loadCheatsheetShortcuts: () => import("./shortcuts/CheatsheetShortcuts"),
  });
  return () => {
    removeEditor();
    removeMedia();
    removeImages();
    removeImageInsert();
    removeRichInserts();
  };
}
