// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { buildContextMenu } from "../editor/toolbar/contextMenuItems";
import { pluginMenuItems } from "../editor/toolbar/contextMenuPlugin";
import { pluginButtons, runPluginButton } from "../editor/toolbar/selectionToolbarPlugin";
import { filterCommands, slashCommands, slashText } from "../editor/slash/slashCommands";
import { selectText, sessionWith } from "../editor/testing/testSession";
import type { EditorSession } from "../editor/editorSession";
import { aiPort, type AiSurfaceItem } from "../ports/ai";
import { installAiSurfaces } from "./surfaces";

const polish: AiSurfaceItem = {
  id: "ai-polish",
  actionId: "polish",
  label: "editor:ai.action.polish",
  labelIsKey: true,
  descriptionKey: "editor:ai.action.polishDesc",
};
const mine: AiSurfaceItem = { id: "ai-custom:1", actionId: "custom:1", label: "Draft: an intro", labelIsKey: false };

let session: EditorSession | null = null;
const removals: Array<() => void> = [];
afterEach(() => {
  while (removals.length) removals.pop()!();
  session?.destroy();
  session = null;
});

function install(items: { toolbar?: AiSurfaceItem[]; slash?: AiSurfaceItem[]; menu?: AiSurfaceItem[] }) {
  const runAiAction = vi.fn();
  const openAiActionPicker = vi.fn();
  removals.push(
    aiPort.install({
      toolbarItems: () => items.toolbar ?? [],
      slashItems: () => items.slash ?? [],
      contextMenuItems: () => items.menu ?? [],
      runAiAction,
      openAiActionPicker,
    }),
    installAiSurfaces(),
  );
  return { runAiAction, openAiActionPicker };
}

describe("the assistant's entries in the editor's surfaces", () => {
  it("follow the port: nothing while it offers nothing (the assistant off)", async () => {
    install({});
    session = await sessionWith("some text");
    selectText(session.view, "some");
    expect(pluginButtons(session.view.state, new Set())).toEqual([]);
    expect(slashCommands(session.view.state.schema).filter((c) => c.category === "ai")).toEqual([]);
    expect(pluginMenuItems(session.view.state, "selected")).toEqual([]);
  });

  it("offer the picker in the toolbar, the user's own label in the slash menu, and a submenu for a selection", async () => {
    const { runAiAction, openAiActionPicker } = install({ toolbar: [polish], slash: [mine], menu: [polish, mine] });
    session = await sessionWith("some text");
    selectText(session.view, "some");
    const view = session.view;
    expect(pluginButtons(view.state, new Set()).map((b) => b.id)).toEqual(["ai"]);
    runPluginButton(view, "ai");
    expect(openAiActionPicker).toHaveBeenCalledOnce();

    const slash = slashCommands(view.state.schema).filter((c) => c.category === "ai");
    expect(slash.map((c) => [c.id, c.preview])).toEqual([["ai-custom:1", "AI"]]);
    const t = (key: string) => `t(${key})`;
    expect(slashText(slash[0]!, slash[0]!.label, t)).toBe("Draft: an intro");
    expect(filterCommands(slash, "intro", t)).toHaveLength(1);

    const menu = buildContextMenu(view.state, "selected", pluginMenuItems(view.state, "selected"));
    const ai = menu.find((n) => n.kind === "item" && n.key === "ai-menu");
    expect(ai?.kind === "item" && ai.children?.map((c) => (c.kind === "item" ? c.key : c.kind))).toEqual([
      "ai-polish",
      "ai-custom:1",
    ]);
    const first = ai?.kind === "item" ? ai.children?.[0] : undefined;
    if (first?.kind === "item") first.run?.(view);
    expect(runAiAction).toHaveBeenCalledWith("polish", view);
    expect(pluginMenuItems(view.state, "empty")).toEqual([]);
  });
});
