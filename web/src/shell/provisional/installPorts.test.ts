import { describe, expect, it } from "vitest";
import { desktopFilePort, nativeFilePort } from "../../bridge/filePort";
import { fsGrant } from "../../bridge/grantPort";
import { grantFileScope } from "../../documents/fsScope";
import { page, world } from "../../documents/sessionTestWorld";
import { documentsPort } from "../../ports/documents";
import { editorPort } from "../../ports/editor";
import { preferencesPort } from "../../ports/preferences";
import { installFramePorts } from "./installPorts";

describe("the frame's ports", () => {
  it("are in place while mounted and all gone after removal", async () => {
    const defaults = { documents: documentsPort(), preferences: preferencesPort(), editor: editorPort() };
    const w = world();
    w.files.put("/home/u/a.md", "a\n");
    const p = page(w);
    const remove = installFramePorts(p.session);

    expect(desktopFilePort()).toBe(nativeFilePort);
    expect(documentsPort().openFileByPath).toBe(p.api.openFileByPath);
    expect(documentsPort().grantFileScope).toBe(grantFileScope);
    expect(documentsPort().EditorTabBar).not.toBeNull();
    expect(preferencesPort()).not.toBe(defaults.preferences);
    expect(editorPort().MarkdownEditor).not.toBeNull();
    // The session is visible to other modules, which read the active document.
    const seen: Array<string | null> = [];
    const stop = documentsPort().sessionStore.subscribe(() => seen.push(documentsPort().sessionStore.get().activeDocId));
    await p.start(["/home/u/a.md"]);
    stop();
    expect(seen.at(-1)).toBe(p.state().activeDocId);
    expect(p.state().activeDocId).not.toBeNull();

    remove();
    expect(() => desktopFilePort()).toThrow();
    expect(documentsPort()).toBe(defaults.documents);
    expect(preferencesPort()).toBe(defaults.preferences);
    expect(editorPort()).toBe(defaults.editor);
    // The default grant port allows nothing again.
    expect(await fsGrant.grantDirScope("/tmp", false)).toBe(false);
  });
});
