// Closing one tab as the window wires it: the save-mode preference, the
// document's save state and whether the user named it decide whether the
// tab closes at once (its document set aside or discarded) or the user is
// asked; each answer then does what it says.
import { describe, expect, it } from "vitest";
import { saveModeOf, saveViewFrom } from "../../documents/saveView";
import { page, world } from "../../documents/testing/sessionTestWorld";
import { createTabCloseController } from "../../documents/tabClose";

const FILE = "/home/u/notes/kept.md";

async function windowWith({
  preference,
  file,
  typed,
  named,
}: {
  preference: unknown;
  file: boolean;
  typed: boolean;
  named: boolean;
}) {
  const w = world();
  w.files.put(FILE, "on disk\n");
  const p = page(w);
  await p.start();
  await p.api.openFileByPath(FILE);
  const id = file ? p.idOf("kept")! : await p.api.createDocument();
  if (named) await p.api.renameDocument(id, "named by me");
  if (typed) p.drafts.stashDraft(id, "typed\n");
  const close = createTabCloseController({
    session: () => ({ ...p.api, ...p.state() }),
    saveViewOf: (docId) =>
      saveViewFrom({
        entry: p.state().documents.find((d) => d.id === docId),
        hasDraft: !!p.drafts.getDraft(docId),
        status: "idle",
        editorDirty: false,
      }),
    saveMode: () => saveModeOf(preference),
    displayName: (entry) => p.store.displayName(entry),
    text: (key) => key,
    warning: () => undefined,
    error: () => undefined,
  });
  const outcome = () => {
    if (close.dialog.get() !== null) return "asks";
    if (p.tabs().includes(id)) return "stays open";
    return p.state().documents.some((d) => d.id === id) ? "set aside" : "discarded";
  };
  return { w, p, id, close, outcome };
}

describe("closing a tab", () => {
  it.each<[unknown, boolean, boolean, boolean, string]>([
    // save mode, has a file, typed text, named by the user → what closing does
    ["auto", true, false, false, "set aside"],
    ["auto", true, true, false, "set aside"],
    ["manual", true, false, false, "set aside"],
    ["manual", true, true, false, "asks"],
    [undefined, true, true, false, "asks"],
    ["sometimes", true, true, false, "asks"],
    ["auto", false, false, false, "discarded"],
    ["auto", false, false, true, "set aside"],
    ["auto", false, true, false, "asks"],
    ["auto", false, true, true, "asks"],
    ["manual", false, false, false, "discarded"],
    ["manual", false, false, true, "set aside"],
    ["manual", false, true, false, "asks"],
    ["manual", false, true, true, "asks"],
  ])("save mode %j, file %s, typed %s, named %s: %s", async (preference, file, typed, named, expected) => {
    const { id, close, outcome, p } = await windowWith({ preference, file, typed, named });
    await close.closeTab(id);
    expect(outcome()).toBe(expected);
    // A document set aside keeps its typed text.
    if (expected === "set aside" && typed) expect(p.drafts.getDraftContent(id)).toBe("typed\n");
  });

  // What "save" writes is the editor's; the program's end-to-end test reads it on disk.
  it.each([
    ["cancel", "stays open", "typed\n", []],
    ["discard", "set aside", undefined, []],
    ["save", "set aside", null, ["save"]],
  ] as const)(
    "answering %s to the question about a file with typed text: the tab %s",
    async (answer, expected, draft, saves) => {
      const { w, id, close, outcome, p } = await windowWith({
        preference: "manual",
        file: true,
        typed: true,
        named: false,
      });
      await close.closeTab(id);
      expect(outcome()).toBe("asks");
      await close.answer(answer);
      expect(outcome()).toBe(expected);
      expect(w.files.text(FILE)).toBe("on disk\n");
      if (draft !== null) expect(p.drafts.getDraftContent(id)).toBe(draft);
      expect(p.editor.calls.filter((c) => c.startsWith("save")).map((c) => c.split(" ")[0])).toEqual(saves);
    },
  );
});
