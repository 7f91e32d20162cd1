import { describe, expect, it } from "vitest";
import { page, world, type World } from "../../documents/sessionTestWorld";
import { createPlainEditor, type PlainEditor } from "./plainEditor";

const NOTE = "/home/u/notes/note.md";

/** A window whose session edits through the plain-text pane. */
function plainPage(w: World, savePath: string | null = null) {
  let plain!: PlainEditor;
  const conflicts: Array<[string, string]> = [];
  const events: string[] = [];
  const p = page(w, {
    savePath,
    editor: (standIn, library) => {
      plain = createPlainEditor({
        ...library,
        saveStatus: library.marks.saveStatus,
        reportConflict: (id, reason) => conflicts.push([id, reason]),
        saveFailed: () => events.push("save failed"),
        written: (id) => events.push(`written ${id}`),
      });
      return plain.link(standIn);
    },
  });
  plain.follow(p.session.store);
  return { p, plain: () => plain, conflicts, events };
}

async function opened(text = "on disk\n") {
  const w = world();
  w.files.put(NOTE, text);
  const t = plainPage(w);
  await t.p.start([NOTE]);
  return { w, ...t, id: t.p.state().activeDocId! };
}

describe("the plain-text pane", () => {
  it("typing makes a draft against the disk baseline; typing the file's text back drops it", async () => {
    const { p, plain, id } = await opened();
    plain().editText(id, "typed");
    expect(p.drafts.getDraft(id)).toEqual({ content: "typed", baselineHash: p.baselines.getBaselineHash(id) });
    plain().editText(id, "on disk\n");
    expect(p.drafts.getDraft(id)).toBeUndefined();
  });

  it("a save writes the typed text and settles the draft; text typed meanwhile stays a draft", async () => {
    const { w, p, plain, id, events } = await opened();
    plain().editText(id, "first");
    expect(await plain().save(id)).toBe(true);
    expect(w.files.text(NOTE)).toBe("first");
    expect(p.drafts.getDraft(id)).toBeUndefined();
    expect(events).toEqual([`written ${id}`]);

    plain().editText(id, "second");
    const saving = plain().save(id);
    plain().editText(id, "second and more");
    expect(await saving).toBe(true);
    expect(w.files.text(NOTE)).toBe("second");
    expect(p.drafts.getDraftContent(id)).toBe("second and more");
  });

  it.each([
    ["changed outside", (w: World) => w.files.put(NOTE, "someone else"), "diverged", "someone else"],
    ["gone", (w: World) => void w.files.files.delete(NOTE), "unreachable", undefined],
  ])("a save over a file %s asks instead of writing", async (_name, change, reason, left) => {
    const { w, p, plain, id, conflicts } = await opened();
    plain().editText(id, "mine");
    change(w);
    expect(await plain().save(id)).toBe(false);
    expect(conflicts).toEqual([[id, reason]]);
    expect(w.files.text(NOTE)).toBe(left);
    expect(p.drafts.getDraftContent(id)).toBe("mine");
  });

  it("a failed write is reported, keeps the draft and marks the save failed", async () => {
    const { w, p, plain, id, events } = await opened();
    plain().editText(id, "mine");
    w.files.failOn("rename", /\.tmp$/);
    expect(await plain().save(id)).toBe(false);
    expect(events).toEqual(["save failed"]);
    expect(w.files.text(NOTE)).toBe("on disk\n");
    expect(p.drafts.getDraftContent(id)).toBe("mine");
    expect(p.marks.saveStatus.get(id)).toBe("failed");
  });

  it("reload through the session shows the file's text in the pane", async () => {
    const { w, p, plain, id } = await opened();
    plain().editText(id, "mine");
    w.files.put(NOTE, "theirs");
    await p.api.reloadDocument(id);
    expect(plain().value(id)).toBe("theirs");
  });

  it("a document without a file asks for a location on save; a closed tab asking to be saved is written", async () => {
    const w = world();
    const cancelled = plainPage(w, null);
    await cancelled.p.start();
    const id = await cancelled.p.api.createDocument({ content: "text" });
    expect(await cancelled.plain().save(id)).toBe(false);
    expect(cancelled.p.drafts.getDraftContent(id)).toBe("text");
    expect(await cancelled.p.mirror.flushMirror()).toBe(true);

    const chosen = plainPage(w, "/home/u/new.md");
    await chosen.p.start();
    await chosen.p.api.switchDocument(id);
    expect(await chosen.p.api.closeDocuments([{ id, disposition: "aside", save: true }])).toEqual({ failed: [] });
    expect(w.files.text("/home/u/new.md")).toBe("text");
    expect(chosen.p.tabs()).toEqual([]);
  });
});
