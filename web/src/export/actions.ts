// The export commands as the user reaches them: a document (the active one,
// or one chosen in a panel) as single-file HTML or as PDF, a workspace file
// as Markdown or HTML, and several documents as Markdown files into a
// folder. Each runs as the window's one exclusive action and ends in one
// notice; the heavy exporters are loaded on first use.
import { desktopFilePort } from "../bridge/filePort";
import { fsGrant } from "../bridge/grantPort";
import { filePickers } from "../documents/wiring";
import { folderOf, joinPath, pathKey } from "../ui/paths";
import { translate } from "../i18n";
import type { DocumentEntry, OpenOptions, OpenOutcome } from "../ports/documents";
import { openFolderAction, runExclusive, showNotice, type ActionContext, type Notice } from "../ui/actions";
import { isFeatureEnabled } from "../ui/platform/featurePolicy";
import { batchBaseName, batchFileName } from "./names";
import type { PaperBackground } from "./paper";
import { scopedLog } from "../base/logger";
const log = scopedLog("export");

/** What the exports need of the window's documents. */
export interface ExportContext {
  documents(): readonly DocumentEntry[];
  activeDocId(): string | null;
  displayName(doc: DocumentEntry): string;
  contentSnapshot(id: string): Promise<string | null>;
  openFileByPath(path: string, options?: OpenOptions): Promise<OpenOutcome>;
  exportMarkdownById(id: string): Promise<boolean>;
}

/** How a batch export puts its files into the folder. */
export interface BatchFiles {
  /** Creates an empty file that must be new: false when something is there already; throws on other failures. */
  createNew(path: string): Promise<boolean>;
  /** Writes the Markdown over the file just created, with its images beside it. */
  write(path: string, text: string, documentPath: string | null): Promise<void>;
  remove(path: string): Promise<void>;
  pickDirectory(): Promise<string | null>;
}

export const batchFiles: BatchFiles = {
  async createNew(path) {
    await fsGrant.grantFileScope(path);
    try {
      await desktopFilePort().writeNewBytes(path, new Uint8Array());
      return true;
    } catch (error) {
      if (
        await desktopFilePort()
          .exists(path)
          .catch(() => false)
      )
        return false;
      throw error;
    }
  },
  write: (path, text, documentPath) => filePickers.writeMarkdownWithAssets(path, text, documentPath),
  remove: (path) => desktopFilePort().remove(path),
  pickDirectory: () => filePickers.pickDirectory(),
};

const NAME_TRIES = 1000;
const t = (key: string, vars?: Record<string, unknown>) => translate(key, vars);

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return "";
}

const failedNotice = (error: unknown): Notice => ({
  level: "error",
  title: messageOf(error) || t("documents:exportFailed"),
});

/** An export that holds diagrams or formulas as their source because they did not render. */
const unrenderedNotice = (
  result: { name: string; path: string; unrendered: number },
  actions: Notice["actions"],
): Notice => ({
  level: "warning",
  title: t("documents:exportedUnrendered", { title: result.name, count: result.unrendered }),
  description: `${t("documents:exportedUnrenderedHint")}\n${result.path}`,
  actions,
});

type Markdown = { ok: true; text: string } | { ok: false; notice: Notice };

export function createExportActions(ctx: ExportContext, files: BatchFiles = batchFiles) {
  const entryOf = (id: string) => ctx.documents().find((d) => d.id === id) ?? null;
  const titleOf = (entry: DocumentEntry | null) =>
    (entry ? ctx.displayName(entry) : "").trim() || t("documents:untitled");
  const baseDirOf = (entry: DocumentEntry | null) => (entry?.filePath ? folderOf(entry.filePath) : null);

  async function markdownOf(id: string): Promise<Markdown> {
    const text = await ctx.contentSnapshot(id);
    if (text === null) return { ok: false, notice: { level: "error", title: t("documents:exportFailed") } };
    if (!text.trim()) return { ok: false, notice: { level: "info", title: t("documents:exportEmptyDoc") } };
    return { ok: true, text };
  }

  /** Runs one document's export as the window's action; true when a file was written. */
  async function exportDocument(
    id: string,
    label: string,
    write: (markdown: string, entry: DocumentEntry | null, action: ActionContext) => Promise<Notice | null>,
  ): Promise<boolean> {
    let written = false;
    await runExclusive(
      { label, mask: true, cancellable: true, writesToDisk: true, onThrow: failedNotice },
      async (action: ActionContext) => {
        const markdown = await markdownOf(id);
        if (!markdown.ok) return { status: "failed", notice: markdown.notice };
        const notice = await write(markdown.text, entryOf(id), action);
        if (!notice) return { status: "cancelled" };
        written = true;
        return { status: "done", notice };
      },
    );
    return written;
  }

  async function exportSingleHtml(docId?: string): Promise<boolean> {
    const id = docId ?? ctx.activeDocId();
    if (!id) return false;
    return exportDocument(id, t("documents:exportingHtml"), async (markdown, entry, action) => {
      const { exportSingleHtmlFromMarkdown } = await import("./singleHtml");
      const result = await exportSingleHtmlFromMarkdown(markdown, {
        title: titleOf(entry),
        baseDir: baseDirOf(entry),
        isCancelled: action.isCancelled,
        onProgress: action.setProgress,
      });
      if (!result) return null;
      const actions = [openFolderAction(result.path)];
      if (result.unrendered) return unrenderedNotice(result, actions);
      return {
        level: "success",
        title: t("documents:exported", { title: result.name }),
        description: result.path,
        actions,
      };
    });
  }

  async function exportPdf(background: PaperBackground = "user"): Promise<boolean> {
    if (!isFeatureEnabled("export.pdf")) return false;
    const id = ctx.activeDocId();
    if (!id) return false;
    return exportDocument(id, t("documents:exportingPdf"), async (markdown, entry, action) => {
      const { exportPdfFromMarkdown } = await import("./paper");
      const result = await exportPdfFromMarkdown(markdown, {
        title: titleOf(entry),
        background,
        baseDir: baseDirOf(entry),
        isCancelled: action.isCancelled,
        onProgress: action.setProgress,
      });
      if (!result) return null;
      const actions = [openFolderAction(result.path)];
      if (result.loadTimedOut)
        return {
          level: "warning",
          title: t("documents:exportedPdfMissingImages", { title: result.name }),
          description: `${t("documents:exportedPdfMissingImagesHint")}\n${result.path}`,
          actions,
        };
      if (result.unrendered) return unrenderedNotice(result, actions);
      return {
        level: "success",
        title: t("documents:exported", { title: result.name }),
        description: result.path,
        actions,
      };
    });
  }

  /** The document of a workspace file: the listed one with that path, else the file opened. */
  async function documentOfFile(path: string): Promise<string | null> {
    const key = pathKey(path);
    const find = () => ctx.documents().find((d) => d.filePath && pathKey(d.filePath) === key)?.id ?? null;
    const listed = find();
    if (listed) return listed;
    const outcome = await ctx.openFileByPath(path, { announceSuccess: false });
    return outcome === "opened" ? find() : null;
  }

  async function exportWorkspaceMarkdown(path: string): Promise<boolean> {
    const id = await documentOfFile(path);
    return id ? ctx.exportMarkdownById(id) : false;
  }

  async function exportWorkspaceHtml(path: string): Promise<boolean> {
    const id = await documentOfFile(path);
    return id ? exportSingleHtml(id) : false;
  }

  /** Writes one document into the folder under the first free name; answers the name. */
  async function writeInto(folder: string, entry: DocumentEntry, text: string): Promise<string> {
    const base = batchBaseName(ctx.displayName(entry), t("documents:untitled"));
    for (let n = 1; n <= NAME_TRIES; n++) {
      const name = batchFileName(base, n);
      const path = joinPath(folder, name);
      if (!(await files.createNew(path))) continue;
      try {
        await files.write(path, text, entry.filePath ?? null);
      } catch (error) {
        // The empty file is the export's own.
        await files.remove(path).catch(() => undefined);
        throw error;
      }
      return name;
    }
    throw new Error(`没有空闲的文件名：${base}`);
  }

  async function exportMany(ids: readonly string[]): Promise<void> {
    if (!ids.length) {
      showNotice({ level: "info", title: t("documents:exportAllEmpty") });
      return;
    }
    const wanted = new Set(ids);
    const docs = ctx.documents().filter((d) => wanted.has(d.id));
    if (!docs.length) {
      showNotice({ level: "info", title: t("documents:exportGoneFromList") });
      return;
    }
    await runExclusive(
      {
        label: t("documents:exportingMany", { count: docs.length }),
        cancellable: true,
        writesToDisk: true,
        onThrow: failedNotice,
      },
      async (action: ActionContext) => {
        const folder = await files.pickDirectory();
        if (!folder) return { status: "cancelled" };
        const total = docs.length;
        let written = 0;
        let stopped = false;
        for (let i = 0; i < total; i++) {
          if (action.isCancelled()) {
            stopped = true;
            break;
          }
          const entry = docs[i]!;
          action.setProgress({ done: i, total, label: t("documents:exportStepOne", { name: ctx.displayName(entry) }) });
          const text = await ctx.contentSnapshot(entry.id);
          if (text === null) continue;
          try {
            await writeInto(folder, entry, text);
            written++;
          } catch (error) {
            log.warn("批量导出一篇失败:", entry.id, error);
          }
        }
        action.setProgress({ done: total, total, label: t("documents:exportingMany", { count: total }) });
        const where = { description: folder, actions: [openFolderAction(folder)] };
        if (written === 0)
          return stopped
            ? { status: "cancelled" }
            : { status: "failed", notice: { level: "error", title: t("documents:exportFailed"), ...where } };
        if (written < total)
          return {
            status: "done",
            notice: {
              level: "warning",
              title: t("documents:batchPartialFailure", { ok: written, fail: total - written }),
              ...where,
            },
          };
        return {
          status: "done",
          notice: { level: "success", title: t("documents:exportAllDone", { count: total }), ...where },
        };
      },
    );
  }

  return { exportSingleHtml, exportPdf, exportWorkspaceMarkdown, exportWorkspaceHtml, exportMany };
}

export type ExportActions = ReturnType<typeof createExportActions>;
