// The editing commands of the application menu, shared with the editor's
// toolbar and context menu so that a command behaves the same from every
// place. The application frame installs them while it is mounted; until
// then every command does nothing and answers false.
import { createPort } from "./port";

/** What inserting a file reference into the shown document came to. */
export type PathInsertOutcome = "inserted" | "no-document" | "frontmatter";

export interface MenuActions {
  /** Saves the shown document; false while no editor can save. */
  runSave(): Promise<boolean>;
  runUndo(): boolean;
  runRedo(): boolean;
  /** False without an editor or with an empty selection. */
  runCopyPlainText(): boolean;
  runCopyMarkdown(): boolean;
  runCopyInlineHtml(): Promise<boolean>;
  runCopyWechatHtml(): Promise<boolean>;
  runPublishWechat(doc: { title: string; id: string }): Promise<boolean>;
  runOpenDraftBox(): void;
  runOpenMaterials(): void;
  /** Pastes the system clipboard's text; false when it cannot be read. */
  runPaste(): Promise<boolean>;
  /** Empties the document as one step that Undo takes back. */
  runClear(): boolean;
  runFind(): boolean;
  runReplace(): boolean;
  runInsertImage(): boolean;
  runInsertFormula(): boolean;
  runInsertTable(): boolean;
  runInsertChart(): boolean;
  runLinkFootnotes(): boolean;
  runInsertFootnote(): boolean;
  /** Inserts the Markdown reference of a file at the cursor. */
  insertPathReference(path: string): Promise<PathInsertOutcome>;
  /** Copies the references of the files, one per line; nothing for an empty list. */
  copyPathReferences(paths: readonly string[]): void;
}

const no = () => false;
const noAsync = async () => false;

export const menuActionsPort = createPort<MenuActions>("menuActions", {
  runSave: noAsync,
  runUndo: no,
  runRedo: no,
  runCopyPlainText: no,
  runCopyMarkdown: no,
  runCopyInlineHtml: noAsync,
  runCopyWechatHtml: noAsync,
  runPublishWechat: noAsync,
  runOpenDraftBox: () => undefined,
  runOpenMaterials: () => undefined,
  runPaste: noAsync,
  runClear: no,
  runFind: no,
  runReplace: no,
  runInsertImage: no,
  runInsertFormula: no,
  runInsertTable: no,
  runInsertChart: no,
  runLinkFootnotes: no,
  runInsertFootnote: no,
  insertPathReference: async () => "no-document",
  copyPathReferences: () => undefined,
});
