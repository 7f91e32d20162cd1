import { describe, expect, it } from "vitest";
import {
  deriveMainViewStage,
  resourcePathOfKey,
  stageFlags,
  toggleSourceView,
  windowTitle,
  type StageInputs,
} from "./mainStage";

const inputs = (over: Partial<StageInputs> = {}): StageInputs => ({
  activeKey: null,
  activeDocId: null,
  activeContentLoaded: true,
  isLoaded: true,
  initError: null,
  hasDocuments: false,
  sourceViewDocId: null,
  imageEntry: () => undefined,
  ...over,
});

describe("main view stage", () => {
  it.each([
    ["still loading", { isLoaded: false, activeContentLoaded: false }, { kind: "loading" }],
    ["loaded without documents", {}, { kind: "empty", hasDocuments: false }],
    ["loaded, nothing open", { hasDocuments: true }, { kind: "empty", hasDocuments: true }],
    ["a document", { activeKey: "d1", activeDocId: "d1" }, { kind: "document", docId: "d1", presentation: "wysiwyg" }],
    [
      "its source",
      { activeKey: "d1", activeDocId: "d1", sourceViewDocId: "d1" },
      { kind: "document", docId: "d1", presentation: "source" },
    ],
    [
      "another document's source stays closed",
      { activeKey: "d2", activeDocId: "d2", sourceViewDocId: "d1" },
      { kind: "document", docId: "d2", presentation: "wysiwyg" },
    ],
    [
      "a document whose content is not loaded",
      { activeKey: "d1", activeDocId: "d1", activeContentLoaded: false },
      { kind: "empty", hasDocuments: false },
    ],
    ["storage failed", { activeDocId: "d1", initError: "no index" }, { kind: "initError", error: "no index" }],
    [
      "an image without entry",
      { activeKey: "resource:/w/a.png", initError: "no index" },
      { kind: "image", image: { path: "/w/a.png", siblings: ["/w/a.png"], cursor: 0 } },
    ],
  ] as const)("%s", (_name, over, stage) => {
    expect(deriveMainViewStage(inputs(over))).toEqual(stage);
  });

  it("an image with an entry uses it", () => {
    const entry = { path: "/w/b.png", siblings: ["/w/a.png", "/w/b.png"], cursor: 1 };
    expect(deriveMainViewStage(inputs({ activeKey: "resource:/w/b.png", imageEntry: () => entry }))).toEqual({
      kind: "image",
      image: entry,
    });
  });

  it("flags: no tab strip on the storage failure, a toolbar only over the editor, no page menu on an image", () => {
    expect(stageFlags({ kind: "initError", error: "x" })).toMatchObject({
      tabBarAllowed: false,
      toolbarAllowed: false,
      contextMenu: true,
    });
    expect(stageFlags({ kind: "document", docId: "d", presentation: "wysiwyg" })).toMatchObject({
      source: false,
      toolbarAllowed: true,
    });
    expect(stageFlags({ kind: "document", docId: "d", presentation: "source" })).toMatchObject({
      source: true,
      toolbarAllowed: false,
    });
    expect(stageFlags({ kind: "image", image: { path: "/a.png", siblings: ["/a.png"], cursor: 0 } })).toMatchObject({
      image: true,
      contextMenu: false,
    });
  });

  it("the source toggle opens for the active document and closes when it shows it", () => {
    expect(toggleSourceView(null, "a")).toBe("a");
    expect(toggleSourceView("a", "a")).toBeNull();
    expect(toggleSourceView("a", "b")).toBe("b");
  });
});

describe("tab keys and the window title", () => {
  it("a resource key carries its path after the first nine characters", () => {
    expect(resourcePathOfKey("resource:/w/a b.png")).toBe("/w/a b.png");
    expect(resourcePathOfKey("doc-1")).toBeNull();
    expect(resourcePathOfKey(null)).toBeNull();
  });

  it.each([
    ["notes", "notes - ravloMD"],
    ["  spaced name  ", "spaced name - ravloMD"],
    ["<b>bold", "<b>bold - ravloMD"],
    ["", "ravloMD"],
    ["   ", "ravloMD"],
    [null, "ravloMD"],
  ])("%j gives %j", (name, title) => expect(windowTitle(name)).toBe(title));
});
