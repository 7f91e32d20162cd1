// The one implementation of the editing commands that the application menu,
// the editor's toolbar and its context menu share. Each command reads the
// shown editor at the moment it runs; a guarded command does nothing and
// answers false without an editor view or while the front-matter block is
// selected.
import { closeHistory } from "prosemirror-history";
import type { EditorView } from "prosemirror-view";
import type { EditorManager, EditorPort } from "../../ports/editor";
import type { ExportPublishPort } from "../../ports/exportPublish";
import type { MediaPort } from "../../ports/media";
import type { MenuActions, PathInsertOutcome } from "../../ports/menuActions";

export interface MenuActionDeps {
  manager(): EditorManager;
  editor(): EditorPort;
  media(): MediaPort;
  exports(): ExportPublishPort;
  /** The system clipboard's text; rejects when it cannot be read. */
  readClipboard(): Promise<string>;
  text(key: string, vars?: Record<string, unknown>): string;
}

/** Ends the editor's current undo step, so that the next change starts one of its own. */
function closeUndoStep(view: EditorView | null): void {
  if (view && !view.isDestroyed) view.dispatch(closeHistory(view.state.tr));
}

/**
 * Replaces the shown editor's whole text as one undo step of its own: Undo
 * right after brings back exactly what was there, neither more nor less.
 */
export async function replaceEditorText(manager: EditorManager, text: string): Promise<void> {
  closeUndoStep(manager.getState().view);
  await manager.setMarkdown(text);
  closeUndoStep(manager.getState().view);
}

export function createMenuActions(deps: MenuActionDeps): MenuActions {
  const viewOf = () => {
    const view = deps.manager().getState().view;
    return view && !view.isDestroyed ? view : null;
  };
  const guarded = () => {
    const view = viewOf();
    if (!view || deps.media().isFrontmatterNodeSelection(view.state.selection)) return null;
    return view;
  };
  const commands = () => deps.manager().getState().commands;

  return {
    runSave: () => deps.manager().requestSave(),
    runUndo: () => commands()?.undo() ?? false,
    runRedo: () => commands()?.redo() ?? false,
    runCopyPlainText() {
      const view = viewOf();
      return view ? deps.editor().copyPlainTextOfSelection(view) : false;
    },
    runCopyMarkdown() {
      const view = viewOf();
      return view ? deps.editor().copyMarkdownOfSelection(view) : false;
    },
    runCopyInlineHtml: () => deps.exports().copyInlineHtml(),
    runCopyWechatHtml: () => deps.exports().copyWechatHtml(),
    runPublishWechat: (doc) => deps.exports().publishToWechatDraft(doc),
    runOpenDraftBox: () => deps.exports().openDraftBox(),
    runOpenMaterials: () => deps.exports().openMaterials(),
    async runPaste() {
      const view = guarded();
      if (!view) return false;
      let text: string;
      try {
        text = await deps.readClipboard();
      } catch {
        return false;
      }
      // The editor may have gone while the clipboard was read.
      if (viewOf() !== view) return false;
      deps.editor().pasteClipboardText(view, text);
      return true;
    },
    runClear() {
      const view = guarded();
      if (!view || !deps.manager().getInstance()) return false;
      void replaceEditorText(deps.manager(), "").then(() => viewOf()?.focus());
      return true;
    },
    runFind() {
      if (viewOf()) deps.editor().openFindReplace();
      return true;
    },
    runReplace() {
      if (!viewOf()) return true;
      deps.editor().openFindReplace();
      deps.editor().setFindReplaceMode(true);
      return true;
    },
    runInsertImage() {
      const view = guarded();
      return view ? deps.media().openImageInsertDialog(view) !== false : false;
    },
    runInsertFormula() {
      const view = guarded();
      return view ? deps.media().insertEmptyMathBlock(view.state, view.dispatch, view) : false;
    },
    runInsertTable() {
      const view = guarded();
      return view ? deps.editor().insertTable(view, 3, 3) : false;
    },
    runInsertChart() {
      const view = guarded();
      return view ? deps.media().insertDefaultMermaidBlock(view.state, view.dispatch, view) : false;
    },
    runLinkFootnotes() {
      const view = guarded();
      if (!view) return false;
      deps.editor().toggleLinkFootnotes(view);
      return true;
    },
    runInsertFootnote() {
      const view = guarded();
      if (!view) return false;
      deps.editor().insertFootnoteReference(view);
      return true;
    },
    async insertPathReference(path: string): Promise<PathInsertOutcome> {
      const view = viewOf();
      if (!view || path === "") return "no-document";
      if (deps.media().isFrontmatterNodeSelection(view.state.selection)) return "frontmatter";
      const editor = deps.editor();
      await editor.pasteMarkdown(view, editor.markdownReference(path, editor.activeDocumentDir()));
      view.focus();
      return "inserted";
    },
    copyPathReferences(paths) {
      if (paths.length === 0) return;
      const editor = deps.editor();
      void editor.copyToClipboardAction({
        label: deps.text("editor:clipboard.copying"),
        doneTitle: deps.text("shell:workspace.copiedReference", { count: paths.length }),
        payload: () => {
          const dir = editor.activeDocumentDir();
          return { text: paths.map((p) => editor.markdownReference(p, dir)).join("\n") };
        },
      });
    },
  };
}
