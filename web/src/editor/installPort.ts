// Puts the editor behind the shell's editor port: the manager, the editor
// component, and the parse worker the entry script handed over.
import { translate } from "../i18n";
import { configureParserWorker } from "../markdown";
import { editorPort, takePendingParserWorkerFactory } from "../ports/editor";
import { setLinkDefaultText } from "./commands";
import { EditorManager } from "./editorManager";
import { MarkdownEditor } from "./MarkdownEditor";
import { activeDocumentDir, installReferenceHandlers, setReferenceBasePath, setReferenceHandlers } from "./links/openLink";
import { setLinkTooltipDefaultText } from "./links/linkTooltip";
import { markdownReference } from "./links/linkTarget";
import { fileKindOf } from "./fileKinds";
import {
  copyMarkdownOfSelection,
  copyPlainTextOfSelection,
  copyToClipboardAction,
  pasteClipboardText,
  pasteMarkdown,
} from "./clipboard/clipboard";
import { probeDropPaths } from "./dropPathProbe";
import { installAiPort } from "../ai/editorPlugin";
import { installWritingAidPort } from "./writingAid/installWritingAid";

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
  installAiPort();
  installWritingAidPort();
  return editorPort.install({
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
  });
}
