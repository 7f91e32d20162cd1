import { describe, expect, it } from "vitest";
import type { SaveMode } from "../ports/documents";
import { saveViewFrom } from "./saveView";
import { page, world, type Page } from "./testing/sessionTestWorld";
import { createTabCloseController } from "./tabClose";

const DIR = "/home/u/notes";

async function window3(mode: SaveMode = "auto") {
  const w = world();
  for (const n of ["a", "b", "c"]) w.files.put(`${DIR}/${n}.md`, `${n}\n`);
  const p = page(w);
  await p.start();
  for (const n of ["a", "b", "c"]) await p.api.openFileByPath(`${DIR}/${n}.md`);
  const warnings: string[] = [];
  const controller = createTabCloseController({
    session: () => ({ ...p.api, ...p.state() }),
    saveViewOf: (id) =>
      saveViewFrom({
        entry: p.state().documents.find((d) => d.id === id),
        hasDraft: !!p.drafts.getDraft(id),
        status: "idle",
        editorDirty: false,
      }),
    saveMode: () => mode,
    displayName: (entry) => p.store.displayName(entry),
    text: (key, vars) => (vars ? `${key} ${JSON.stringify(vars)}` : key),
    warning: (text) => warnings.push(text),
    error: (text) => warnings.push(`error ${text}`),
  });
  const id = (n: string) => p.idOf(n)!;
  return { w, p, controller, warnings, id };
}

const names = (p: Page) => p.tabs().map((id) => p.store.displayName(p.state().documents.find((d) => d.id === id)!));

describe("closing tabs", () => {
  it("a saved document closes at once; unsaved text on a file is set aside in auto mode, keeping its draft", async () => {
    const { p, controller, id } = await window3("auto");
    await controller.closeTab(id("a"));
    p.drafts.stashDraft(id("b"), "typed");
    await controller.closeTab(id("b"));
    expect(controller.dialog.get()).toBeNull();
    expect(names(p)).toEqual(["c"]);
    expect(p.drafts.getDraftContent(id("b"))).toBe("typed");
  });

  it("in manual mode unsaved text asks; don't save closes it and drops the draft", async () => {
    const { p, controller, id } = await window3("manual");
    p.drafts.stashDraft(id("b"), "typed");
    await controller.closeTab(id("b"));
    expect(controller.dialog.get()).toEqual({ kind: "single", id: id("b"), name: "b", unmaterialized: false });
    // Another request while the question is open is ignored.
    await controller.closeTab(id("a"));
    expect(names(p)).toEqual(["a", "b", "c"]);
    await controller.answer("discard");
    expect(names(p)).toEqual(["a", "c"]);
    expect(p.drafts.getDraft(id("b"))).toBeUndefined();
  });

  it("a new document with text always asks; one that failed to save stays open and is named", async () => {
    const { p, controller, warnings } = await window3("auto");
    const fresh = await p.api.createDocument({ name: "draft", content: "words" });
    await controller.closeTab(fresh);
    expect(controller.dialog.get()).toMatchObject({ kind: "single", name: "draft", unmaterialized: true });
    p.editor.link.saves = false;
    await controller.answer("save");
    expect(p.tabs()).toContain(fresh);
    expect(warnings).toEqual([`documents:tabCloseBatchSaveFailed {"names":"draft"}`]);
  });

  it("closing others asks once for those with unsaved text; don't save discards exactly those", async () => {
    const { p, controller, id } = await window3("manual");
    const empty = await p.api.createDocument({ name: "empty" });
    p.drafts.stashDraft(id("a"), "typed a");
    await controller.closeOthers(id("c"));
    expect(controller.dialog.get()).toMatchObject({
      kind: "batch",
      ids: [id("a")],
      names: ["a"],
      unmaterializedCount: 0,
      closingCount: 3,
    });
    await controller.answer("discard");
    expect(names(p)).toEqual(["c"]);
    expect(p.drafts.getDraft(id("a"))).toBeUndefined();
    // The empty document nobody named was discarded with it; b was set aside.
    expect(p.state().documents.some((d) => d.id === empty)).toBe(false);
    expect(p.state().documents.some((d) => d.id === id("b"))).toBe(true);
  });

  it("close to the right of the last tab and close others with one tab do nothing", async () => {
    const { p, controller, id } = await window3();
    await controller.closeToRight(id("c"));
    expect(names(p)).toEqual(["a", "b", "c"]);
    await controller.closeMany([id("a"), id("b")]);
    await controller.closeOthers(id("c"));
    expect(names(p)).toEqual(["c"]);
  });
});
