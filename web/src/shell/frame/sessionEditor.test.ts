// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { editorLinkFrom } from "../../documents/editorLink";
import { page, world, type PageOptions, type World } from "../../documents/testing/sessionTestWorld";
import { createEditorController, type EditorController, type NoticeKind } from "../../editor/editorController";
import { createEditorManager } from "../../editor/editorManager";
import type { EditorSession } from "../../editor/editorSession";
import { sessionWith, toEndOfFirstBlock, type } from "../../editor/testing/testSession";

const NOTE = "/home/u/notes/note.md";

let mounted: EditorSession | null = null;
afterEach(() => {
  mounted?.destroy();
  mounted = null;
});

/**
 * A window whose session runs on the rich editor: the editor's controller
 * over the page's library, reached by the session through the manager, and
 * shown the session's document as the frame shows it (docId, initial
 * content, revision). Manual save mode: only explicit saves write.
 */
async function richPage(w: World, savePath: string | null = null) {
  const manager = createEditorManager(1000);
  const notices: NoticeKind[] = [];
  let controller!: EditorController;
  const options: PageOptions = {
    savePath,
    editor: (_standIn, library) => {
      controller = createEditorController({
        manager,
        store: library.store,
        drafts: library.drafts,
        baselines: library.baselines,
        registry: library.registry,
        diskGate: library.repository.readDiskGate,
        saveMode: () => "manual",
        setSaveStatus: (id, status) => library.marks.saveStatus.report(id, status),
        notify: (kind) => notices.push(kind),
        emit: () => undefined,
        onContentChange: (markdown) => p.api.onEditorContentChange(markdown),
        timeStage: (_name, body) => body(),
        now: Date.now,
      });
      return editorLinkFrom(() => manager);
    },
  };
  const p = page(w, options);
  const editor = await sessionWith("", {
    onChange: (markdown, info) => controller.onSessionChange(markdown, info),
    onParseFallback: (text) => controller.onParseFallback(text),
  });
  mounted = editor;
  controller.attach(editor);
  // The frame renders once after the session's changes of one step, so the
  // editor sees the last of them, as MarkdownEditor's props.
  let showing: Promise<void> = Promise.resolve();
  let queued = false;
  p.session.store.subscribe(() => {
    if (queued) return;
    queued = true;
    showing = Promise.resolve().then(() => {
      queued = false;
      const { activeDocId, activeDocContent, contentRevisions } = p.session.store.get();
      if (activeDocId !== null)
        return controller.show(activeDocId, activeDocContent, contentRevisions[activeDocId] ?? 0);
    });
  });
  /** Waits until the editor shows the session's active document; answers its id. */
  const shown = async () => {
    await showing;
    const id = p.state().activeDocId!;
    expect(await manager.waitForDocumentReady(id)).toBe(true);
    return id;
  };
  const typeAtEnd = (text: string) => {
    toEndOfFirstBlock(editor.view);
    type(editor.view, text);
  };
  return { p, manager, editor, notices, options, shown, typeAtEnd };
}

async function opened(text = "on disk\n") {
  const w = world();
  w.files.put(NOTE, text);
  const r = await richPage(w);
  await r.p.start([NOTE]);
  return { w, ...r, id: await r.shown() };
}

describe("the window's session on the rich editor", () => {
  it("shows the opened file; an explicit save writes what was typed and settles draft and status", async () => {
    const { w, p, manager, editor, id, typeAtEnd } = await opened();
    expect(editor.getMarkdown()).toBe("on disk\n");
    typeAtEnd(", typed");
    expect(await manager.requestSave(id)).toBe(true);
    expect(w.files.text(NOTE)).toBe("on disk, typed\n");
    expect(p.drafts.getDraft(id)).toBeUndefined();
    expect(p.marks.saveStatus.get(id)).toBe("idle");
  });

  it("switching away keeps the typed text as a draft; switching back shows it again, the file untouched", async () => {
    const { w, p, editor, id, shown, typeAtEnd } = await opened();
    w.files.put("/home/u/other.md", "other\n");
    typeAtEnd(", typed");
    expect(await p.api.openFileByPath("/home/u/other.md")).toBe("opened");
    await shown();
    expect(editor.getMarkdown()).toBe("other\n");
    expect(p.drafts.getDraftContent(id)).toBe("on disk, typed\n");

    expect(await p.api.switchDocument(id)).toBe("opened");
    await shown();
    expect(editor.getMarkdown()).toBe("on disk, typed\n");
    expect(w.files.text(NOTE)).toBe("on disk\n");
  });

  it("a document without a file asks the session for a location on an explicit save; closing its tab with save writes it there", async () => {
    const w = world();
    const { p, manager, options, shown } = await richPage(w, null);
    await p.start();
    const id = await p.api.createDocument({ content: "text" });
    await shown();
    expect(await manager.requestSave(id)).toBe(false);
    expect(p.drafts.getDraftContent(id)).toBe("text");

    options.savePath = "/home/u/new.md";
    expect(await p.api.closeDocuments([{ id, disposition: "aside", save: true }])).toEqual({ failed: [] });
    expect(w.files.text("/home/u/new.md")).toBe("text");
    expect(p.tabs()).toEqual([]);
  });

  it("reloading through the session shows the file's text and drops the typed text", async () => {
    const { w, p, editor, id, shown, typeAtEnd } = await opened();
    typeAtEnd(", typed");
    w.files.put(NOTE, "theirs\n");
    await p.api.reloadDocument(id);
    await shown();
    expect(editor.getMarkdown()).toBe("theirs\n");
    expect(p.drafts.getDraft(id)).toBeUndefined();
  });

  it("a failed write keeps the text as a draft and marks the document's save failed", async () => {
    const { w, p, manager, id, notices, typeAtEnd } = await opened();
    typeAtEnd(", typed");
    w.files.failOn("writeText", NOTE);
    expect(await manager.requestSave(id)).toBe(false);
    expect(w.files.text(NOTE)).toBe("on disk\n");
    expect(p.drafts.getDraftContent(id)).toBe("on disk, typed\n");
    expect(p.marks.saveStatus.get(id)).toBe("failed");
    expect(notices).toContain("save-failed");
  });

  it("a save reads the file once and writes it in one call (besides the copy kept of the old version)", async () => {
    const { w, manager, id, typeAtEnd } = await opened();
    typeAtEnd(", typed");
    const from = w.files.log.length;
    expect(await manager.requestSave(id)).toBe(true);
    expect(w.files.log.slice(from).filter((l) => l.endsWith(` ${NOTE}`) && !l.startsWith("grant"))).toEqual([
      `stat ${NOTE}`,
      `readText ${NOTE}`,
      `stat ${NOTE}`,
      `copy ${NOTE}`,
      `writeText ${NOTE}`,
    ]);
  });

  it("a file changed outside after the check before a save keeps the outside text; the save is held", async () => {
    const { w, p, manager, id, typeAtEnd } = await opened();
    typeAtEnd(", typed");
    const read = w.files.readText.bind(w.files);
    w.files.readText = async (path) => {
      const text = await read(path);
      if (path === NOTE && text === "on disk\n") w.files.put(NOTE, "theirs\n");
      return text;
    };
    expect(await manager.requestSave(id)).toBe(false);
    expect(w.files.text(NOTE)).toBe("theirs\n");
    expect(p.drafts.getDraftContent(id)).toBe("on disk, typed\n");
    expect(p.marks.saveStatus.get(id)).toBe("unsaved");
  });

  it("restoring the previous version is checked by the editor and shown", async () => {
    const { w, p, manager, editor, id, shown, typeAtEnd } = await opened();
    typeAtEnd(", typed");
    expect(await manager.requestSave(id)).toBe(true);
    p.marks.suspects.set(id, "fenced-blocks-lost-in-round-trip");
    await p.api.restorePreviousVersion(id);
    await shown();
    expect(w.files.text(NOTE)).toBe("on disk\n");
    expect(editor.getMarkdown()).toBe("on disk\n");
    expect(p.marks.suspects.get(id)).toBeNull();
    expect(p.messages).toContain("success documents:restorePreviousVersionDone");
  });
});
