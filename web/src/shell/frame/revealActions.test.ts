import { describe, expect, it } from "vitest";
import type { LeftTab } from "./panelState";
import {
  createRevealRequests,
  explorerTab,
  followActivation,
  revealDocument,
  revealResource,
  type WorkspaceView,
} from "./revealActions";

const ROOT = "/home/u/Notes";
const workspace = (open: boolean, tree: string[] = []): WorkspaceView => ({
  isOpen: () => open,
  isInTree: (path) => tree.includes(path),
  rootOf: (path) => (open && path.toLowerCase().startsWith(ROOT.toLowerCase() + "/") ? ROOT : null),
});

describe("the explorer group's tab", () => {
  it.each<[string, boolean, string | null, LeftTab]>([
    ["no workspace", false, `${ROOT}/a.md`, "documents"],
    ["a workspace, no active document", true, null, "workspace"],
    ["a workspace, an active document without a file", true, "", "workspace"],
    ["a workspace, the active file under a root (another case)", true, "/home/u/notes/a.md", "workspace"],
    ["a workspace, the active file outside every root", true, "/tmp/a.md", "documents"],
  ])("%s: %s", (_name, open, path, expected) => {
    expect(explorerTab(workspace(open), path)).toBe(expected);
  });
});

function revealWorld(tree: string[], leftVisible = true) {
  const requests = createRevealRequests();
  const shown: string[] = [];
  const docs = [
    { id: "in-tree", filePath: `${ROOT}/a.md` },
    { id: "elsewhere", filePath: "/tmp/b.md" },
    { id: "no-file" },
  ];
  const deps = {
    requests,
    workspace: workspace(true, tree),
    documentOf: (id: string) => docs.find((d) => d.id === id) as never,
    showLeftTab: (tab: LeftTab) => void shown.push(`show ${tab}`),
    setLeftTab: (tab: LeftTab) => void shown.push(`set ${tab}`),
    leftPanelVisible: () => leftVisible,
    warnUnavailable: () => void shown.push("warn"),
  };
  return { requests, shown, deps };
}

describe("reveal requests", () => {
  it("a document shows as its file in the workspace tree, else as its row; one gone from the list warns and changes no tab", () => {
    const { requests, shown, deps } = revealWorld([`${ROOT}/a.md`]);
    revealDocument(deps, "in-tree");
    expect(requests.get()).toEqual({ panel: "workspace", path: `${ROOT}/a.md`, nonce: 0 });
    revealDocument(deps, "elsewhere");
    expect(requests.get()).toEqual({ panel: "documents", id: "elsewhere", nonce: 1 });
    revealDocument(deps, "no-file");
    revealDocument(deps, "gone");
    expect(requests.get()).toEqual({ panel: "documents", id: "no-file", nonce: 2 });
    expect(shown).toEqual(["show workspace", "show documents", "show documents", "warn"]);
  });

  it("the same target twice is two requests", () => {
    const { requests, deps } = revealWorld([]);
    revealDocument(deps, "no-file");
    const first = requests.get();
    revealDocument(deps, "no-file");
    expect(requests.get()).not.toBe(first);
    expect(requests.get()!.nonce).toBe(first!.nonce + 1);
  });

  it("a resource reveals only when its file is in the workspace tree", () => {
    const { requests, shown, deps } = revealWorld([`${ROOT}/pic.png`]);
    revealResource(deps, `${ROOT}/pic.png`);
    revealResource(deps, "/tmp/pic.png");
    expect(requests.get()).toEqual({ panel: "workspace", path: `${ROOT}/pic.png`, nonce: 0 });
    expect(shown).toEqual(["show workspace", "warn"]);
  });

  it("activating a tab follows in the left panel only while it is visible, without opening it", () => {
    const visible = revealWorld([]);
    followActivation(visible.deps, "elsewhere");
    expect(visible.shown).toEqual(["set documents"]);
    const hidden = revealWorld([], false);
    followActivation(hidden.deps, "elsewhere");
    expect([hidden.shown, hidden.requests.get()]).toEqual([[], null]);
  });
});
