import { describe, expect, it } from "vitest";
import { editorPort } from "../../ports/editor";
import type { WorkspaceRoot } from "../../ports/workspace";
import { createImageStageStore, createOpenMediaStore, siblingsOfKind } from "./mediaStores";

const kindOf = (path: string) => editorPort().fileKindOf(path);

describe("image stage store", () => {
  it("put keeps one copy of each sibling, adds the path, and changes nothing when called again alike", () => {
    const store = createImageStageStore();
    store.put("/w/b.png", ["/w/a.png", "/w/a.png", "/w/c.png"]);
    expect(store.entry("/w/b.png")).toEqual({
      path: "/w/b.png",
      siblings: ["/w/a.png", "/w/c.png", "/w/b.png"],
      cursor: 2,
    });
    const before = store.get();
    store.put("/w/b.png", ["/w/a.png", "/w/c.png", "/w/b.png"]);
    store.refresh("/w/b.png", ["/w/a.png", "/w/c.png", "/w/b.png"]);
    store.remove([]);
    store.rename("/w/b.png", "/w/b.png");
    expect(store.get()).toBe(before);
  });

  it("steps through the folder, wrapping; one image alone goes nowhere", () => {
    const store = createImageStageStore();
    store.put("/w/a.png", ["/w/a.png", "/w/b.png", "/w/c.png"]);
    expect(store.next("/w/a.png", 1)).toBe("/w/b.png");
    expect(store.next("/w/a.png", -1)).toBe("/w/c.png");
    store.put("/w/solo.png", ["/w/solo.png"]);
    expect(store.next("/w/solo.png", 1)).toBeNull();
    expect(store.next("/w/missing.png", 1)).toBeNull();
  });

  it("after the shown image left its folder, +1 shows the one that took its place and -1 the one before", () => {
    const store = createImageStageStore();
    store.put("/w/b.png", ["/w/a.png", "/w/b.png", "/w/c.png", "/w/d.png"]);
    store.refresh("/w/b.png", ["/w/a.png", "/w/c.png", "/w/d.png"]);
    expect(store.entry("/w/b.png")?.cursor).toBe(1);
    expect(store.next("/w/b.png", 1)).toBe("/w/c.png");
    expect(store.next("/w/b.png", -1)).toBe("/w/a.png");
  });

  it("a rename moves the entry and its sibling; remove drops entries", () => {
    const store = createImageStageStore();
    store.put("/w/a.png", ["/w/a.png", "/w/b.png"]);
    store.rename("/w/a.png", "/w/z.png");
    expect(store.entry("/w/a.png")).toBeUndefined();
    expect(store.entry("/w/z.png")).toEqual({ path: "/w/z.png", siblings: ["/w/z.png", "/w/b.png"], cursor: 0 });
    store.remove(["/w/z.png"]);
    expect(store.get().byPath.size).toBe(0);
  });
});

describe("siblings from the workspace tree", () => {
  const roots: WorkspaceRoot[] = [
    {
      path: "/w",
      tree: {
        path: "/w",
        name: "w",
        isDir: true,
        children: [
          { path: "/w/notes.md", name: "notes.md", isDir: false },
          {
            path: "/w/pics",
            name: "pics",
            isDir: true,
            children: [
              { path: "/w/pics/b.PNG", name: "b.PNG", isDir: false },
              { path: "/w/pics/song.mp3", name: "song.mp3", isDir: false },
              {
                path: "/w/pics/deep",
                name: "deep",
                isDir: true,
                children: [{ path: "/w/pics/deep/x.png", name: "x.png", isDir: false }],
              },
              { path: "/w/pics/a.jpg", name: "a.jpg", isDir: false },
            ],
          },
        ],
      },
    },
  ];

  it("are the folder's own files of the kind, in tree order; null when the folder is unknown", () => {
    expect(siblingsOfKind(roots, "/w/pics/a.jpg", "image", kindOf)).toEqual(["/w/pics/b.PNG", "/w/pics/a.jpg"]);
    expect(siblingsOfKind(roots, "/w/pics/song.mp3", "audio", kindOf)).toEqual(["/w/pics/song.mp3"]);
    expect(siblingsOfKind(roots, "/elsewhere/a.png", "image", kindOf)).toBeNull();
  });
});

describe("media windows", () => {
  it("opening a second file docks the first; Escape's restore brings back the last docked one", () => {
    const media = createOpenMediaStore();
    media.open("/w/a.mp4", ["/w/a.mp4"]);
    media.setMaximized(media.get()[0]!.id, true);
    media.open("/w/b.mp3", []);
    expect(media.get().map((e) => [e.path, e.presentation, e.maximized])).toEqual([
      ["/w/a.mp4", "docked", false],
      ["/w/b.mp3", "modal", false],
    ]);
    expect(media.restoreLastDocked()).toBe(false);
    media.setPresentation(media.get()[1]!.id, "docked");
    expect(media.restoreLastDocked()).toBe(true);
    expect(media.get().map((e) => e.presentation)).toEqual(["docked", "modal"]);
  });

  it("opening a file already open reuses its window and makes it the modal one", () => {
    const media = createOpenMediaStore();
    media.open("/w/a.mp4", []);
    media.open("/w/b.mp4", []);
    const ids = media.get().map((e) => e.id);
    media.open("/w/a.mp4", ["/w/a.mp4", "/w/b.mp4"]);
    expect(media.get().map((e) => e.id)).toEqual(ids);
    expect(media.get().map((e) => e.presentation)).toEqual(["modal", "docked"]);
  });

  it("a track step wraps; from a file no longer among its siblings it goes to the first or the last", () => {
    const media = createOpenMediaStore();
    media.open("/w/2.mp3", ["/w/1.mp3", "/w/2.mp3", "/w/3.mp3"]);
    const id = media.get()[0]!.id;
    media.navigateTrack(id, 1);
    media.navigateTrack(id, 1);
    expect(media.get()[0]!.path).toBe("/w/1.mp3");
    media.open("/w/gone.mp3", ["/w/1.mp3", "/w/2.mp3", "/w/3.mp3"]);
    const gone = media.get().find((e) => e.path === "/w/gone.mp3")!.id;
    media.navigateTrack(gone, -1);
    expect(media.get().find((e) => e.id === gone)!.path).toBe("/w/3.mp3");
  });
});
