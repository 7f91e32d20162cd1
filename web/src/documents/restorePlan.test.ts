import { describe, expect, it } from "vitest";
import { buildRestorePlan, type RestoreInput } from "./restorePlan";
import { emptyWorkset, type Workset } from "./worksets";

const tabs = (keys: string[], activeKey: string | null = keys[0] ?? null): Workset => ({
  slots: keys.map((key) => ({ key, pinned: false })),
  activeKey,
  recentClosed: [],
});

const base: RestoreInput = {
  documentIds: ["a", "b", "c"],
  lastOpenedId: "b",
  workset: emptyWorkset(),
  storedEmpty: false,
  activeDocId: null,
  bootOpenPaths: [],
};

describe("the start-up restore plan", () => {
  it.each<[string, Partial<RestoreInput>, unknown[]]>([
    ["an empty library shows nothing", { documentIds: [] }, [{ kind: "empty" }]],
    ["no stored tabs opens the last opened document", {}, [{ kind: "restore", id: "b" }]],
    [
      "a last opened document no longer listed gives way to the newest",
      { lastOpenedId: "gone" },
      [{ kind: "restore", id: "a" }],
    ],
    [
      "stored tabs come back in slot order with their active tab",
      { workset: tabs(["c", "resource:/x.png", "a", "c"], "a") },
      [{ kind: "restore-workset", ids: ["c", "a"], activeDocId: "a" }],
    ],
    [
      "an active resource tab lets the first document lead",
      { workset: tabs(["resource:/x.png", "b"], "resource:/x.png") },
      [{ kind: "restore-workset", ids: ["b"], activeDocId: "b" }],
    ],
    ["tabs the user closed all stay closed", { workset: emptyWorkset(), storedEmpty: true }, [{ kind: "empty" }]],
    ["tabs of resources only open no document", { workset: tabs(["resource:/x.png"]) }, [{ kind: "empty" }]],
    [
      "only the last of the boot paths is opened, before the tabs",
      { bootOpenPaths: ["/d/one.md", "/d/two.md"], workset: tabs(["a"]) },
      [
        { kind: "open-path", path: "/d/two.md" },
        { kind: "restore-workset", ids: ["a"], activeDocId: "a" },
      ],
    ],
    [
      "a boot path with an empty library still opens",
      { bootOpenPaths: ["/d/one.md"], documentIds: [] },
      [{ kind: "open-path", path: "/d/one.md" }, { kind: "empty" }],
    ],
    [
      "a boot path is not opened over a document already shown",
      { bootOpenPaths: ["/d/one.md"], activeDocId: "a" },
      [{ kind: "restore", id: "b" }],
    ],
    ["a last opened document a start never finished opening is not opened", { avoidIds: ["b"] }, [{ kind: "empty" }]],
    [
      "a tab a start never finished opening stays closed, the others come back",
      { workset: tabs(["a", "b"], "a"), avoidIds: ["a"] },
      [{ kind: "restore-workset", ids: ["b"], activeDocId: "b" }],
    ],
  ])("%s", (_name, input, plan) => {
    expect(buildRestorePlan({ ...base, ...input })).toEqual(plan);
  });
});
