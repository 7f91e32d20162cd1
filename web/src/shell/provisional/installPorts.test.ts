import { describe, expect, it } from "vitest";
import { desktopFilePort, nativeFilePort } from "../../bridge/filePort";
import { fsGrant } from "../../bridge/grantPort";
import { grantFileScope } from "../../documents/fsScope";
import { documentsPort } from "../../ports/documents";
import { preferencesPort } from "../../ports/preferences";
import { createObservable } from "../../base/observable";
import { installFramePorts } from "./installPorts";
import type { PlainSessionState } from "./plainSession";

function fakeSession() {
  const state = createObservable<PlainSessionState>({
    isLoaded: true,
    initError: null,
    tabs: [],
    activeDocId: null,
    persisted: new Map(),
    recovered: [],
    revisions: {},
  });
  return { state, openFileByPath: async () => "opened" as const };
}

describe("the frame's ports", () => {
  it("are in place while mounted and all gone after removal", async () => {
    const defaults = { documents: documentsPort(), preferences: preferencesPort() };
    const session = fakeSession();
    const remove = installFramePorts(session);

    expect(desktopFilePort()).toBe(nativeFilePort);
    expect(documentsPort().openFileByPath).toBe(session.openFileByPath);
    expect(documentsPort().grantFileScope).toBe(grantFileScope);
    expect(preferencesPort()).not.toBe(defaults.preferences);
    // The session is visible to other modules, which read the active document.
    const seen: Array<string | null> = [];
    const stop = documentsPort().sessionStore.subscribe(() => seen.push(documentsPort().sessionStore.get().activeDocId));
    session.state.set((s) => ({ ...s, activeDocId: "doc-1" }));
    stop();
    expect(seen).toEqual(["doc-1"]);

    remove();
    expect(() => desktopFilePort()).toThrow();
    expect(documentsPort()).toBe(defaults.documents);
    expect(preferencesPort()).toBe(defaults.preferences);
    // The default grant port allows nothing again.
    expect(await fsGrant.grantDirScope("/tmp", false)).toBe(false);
  });
});
