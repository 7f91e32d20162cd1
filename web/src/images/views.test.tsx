// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { workspacePort } from "../ports/workspace";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const granted = vi.hoisted(() => ({ paths: [] as string[], refuse: new Set<string>() }));

vi.mock("../media", () => ({
  grantAssetFileScope: async (path: string) => {
    granted.paths.push(path);
    return !granted.refuse.has(path);
  },
  convertFileSrc: (path: string) => `asset://localhost/${encodeURIComponent(path)}`,
  canOpenWithSystem: () => true,
  openWithSystem: async () => true,
  revealInFolder: async () => true,
}));

// Images decode at once with a size of 800 × 600.
class DecodingImage {
  src = "";
  naturalWidth = 800;
  naturalHeight = 600;
  decode() {
    return Promise.resolve();
  }
}

let root: Root | null = null;
let host: HTMLElement | null = null;
let removeWorkspace: (() => void) | null = null;

beforeEach(() => {
  granted.paths = [];
  granted.refuse.clear();
  vi.stubGlobal("Image", DecodingImage);
  const store = workspacePort().WorkspaceStore;
  store.set({
    roots: [{ path: "/w", tree: null }],
    lease: { configId: "w", generation: Math.floor(Math.random() * 1e9) },
  });
  removeWorkspace = () => store.set({ roots: [], lease: null });
});

afterEach(async () => {
  await act(async () => root?.unmount());
  host?.remove();
  root = null;
  removeWorkspace?.();
  vi.unstubAllGlobals();
});

async function render(node: React.ReactNode) {
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  await act(async () => root!.render(node));
  await act(async () => new Promise((r) => setTimeout(r, 0)));
  return host;
}

const press = (key: string, init: KeyboardEventInit = {}) =>
  window.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init }));

describe("the image viewer", () => {
  it("steps with the arrow keys whatever the position, and preloads both neighbours around the ends", async () => {
    const { ImageViewer } = await import("./ImageViewer");
    const onNavigate = vi.fn();
    const siblings = ["/w/a.png", "/w/b.png", "/w/c.png"];
    await render(
      <ImageViewer
        path="/w/a.png"
        siblings={siblings}
        position={0}
        onNavigate={onNavigate}
        onShowResourceInfo={() => undefined}
      />,
    );
    expect(granted.paths.sort()).toEqual(["/w/a.png", "/w/b.png", "/w/c.png"]);
    press("ArrowLeft");
    press("ArrowRight");
    press("ArrowRight", { ctrlKey: true });
    expect(onNavigate.mock.calls).toEqual([[-1], [1]]);
    expect((host!.querySelector(".image-viewer__image") as HTMLElement).style.width).toBe("800px");
  });

  it("with a single image the arrows do nothing, and a refused grant shows the error with a retry", async () => {
    const { ImageViewer } = await import("./ImageViewer");
    granted.refuse.add("/w/only.png");
    const onNavigate = vi.fn();
    const view = await render(
      <ImageViewer
        path="/w/only.png"
        siblings={["/w/only.png"]}
        onNavigate={onNavigate}
        onShowResourceInfo={() => undefined}
      />,
    );
    press("ArrowLeft");
    expect(onNavigate).not.toHaveBeenCalled();
    expect(view.querySelector(".image-viewer__error")).not.toBeNull();
    granted.refuse.clear();
    await act(async () => (view.querySelector(".image-viewer__error button") as HTMLButtonElement).click());
    await act(async () => new Promise((r) => setTimeout(r, 0)));
    expect(view.querySelector(".image-viewer__error")).toBeNull();
    expect(view.querySelector("img")?.getAttribute("src")).toBe(
      `asset://localhost/${encodeURIComponent("/w/only.png")}?ravloRetry=1`,
    );
  });
});

describe("the resource panel", () => {
  it("shows the tree's facts of the file: size, type, path in the workspace and root", async () => {
    const { ResourceInfoPanel } = await import("./ResourceInfoPanel");
    const store = workspacePort().WorkspaceStore;
    const file = { path: "/w/pics/photo.PNG", name: "photo.PNG", isDir: false, size: 2048, mtime: 0 };
    store.set({
      ...store.get(),
      roots: [
        {
          path: "/w",
          tree: {
            path: "/w",
            name: "w",
            isDir: true,
            children: [{ path: "/w/pics", name: "pics", isDir: true, children: [file] }],
          },
        },
      ],
    });
    const removeRoot = workspacePort.install({ ...workspacePort(), findWorkspaceRoot: () => "/w" });
    const { mediaPort } = await import("../ports/media");
    const { workspaceResourceFacts } = await import("./resourceInfo");
    const removeFacts = mediaPort.install({ ...mediaPort(), resourceFacts: workspaceResourceFacts });
    try {
      const view = await render(<ResourceInfoPanel path="/w/pics/photo.PNG" onRename={() => true} />);
      const facts = [...view.querySelectorAll(".ant-descriptions-item-content")].map((e) => e.textContent);
      expect(facts).toEqual([
        "/w/pics",
        "2.00 KB",
        "image/png",
        "workspace.media.resourceNotIndexed",
        "pics/photo.PNG",
        "/w",
      ]);
    } finally {
      removeFacts();
      removeRoot();
    }
  });

  it("renames keeping the extension's case and resets the field when the rename is refused", async () => {
    const { ResourceInfoPanel } = await import("./ResourceInfoPanel");
    const onRename = vi.fn(async () => false);
    const view = await render(<ResourceInfoPanel path="/w/photo.PNG" onRename={onRename} />);
    const input = view.querySelector("input") as HTMLInputElement;
    expect(input.value).toBe("photo");
    await act(async () => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setter.call(input, "holiday.png");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await act(async () => (view.querySelector("button") as HTMLButtonElement).click());
    expect(onRename).toHaveBeenCalledWith("/w/photo.PNG", "holiday.PNG");
    expect((view.querySelector("input") as HTMLInputElement).value).toBe("photo");
  });
});
