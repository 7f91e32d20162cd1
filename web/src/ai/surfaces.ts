// The assistant's entries in the editor's surfaces: the selection toolbar's
// "ai" button (it opens the action picker), the slash menu's "ai" category
// (actions that need no selection) and the context menu's "ai-menu"
// submenu for a selection. Each surface asks the AI port when it opens, so
// entries follow the switch and the user's actions without re-registering.
import type { EditorView } from "prosemirror-view";
import { translate } from "../i18n";
import { aiPort, type AiSurfaceItem } from "../ports/ai";
import { addSlashCommands, type SlashCommand } from "../editor/slash/slashCommands";
import { addContextMenuItems } from "../editor/toolbar/contextMenuPlugin";
import { addSelectionToolbarButtons } from "../editor/toolbar/selectionToolbarPlugin";

const labelOf = (item: AiSurfaceItem): string => (item.labelIsKey ? translate(item.label) : item.label);

const run = (item: AiSurfaceItem) => (view: EditorView) => {
  aiPort().runAiAction(item.actionId, view);
  return true;
};

export function installAiSurfaces(): () => void {
  const removals = [
    addSelectionToolbarButtons(
      () =>
        aiPort().toolbarItems().length > 0
          ? [{ id: "ai", label: translate("editor:ai.toolbar.entry"), kind: "action" as const }]
          : [],
      { ai: () => aiPort().openAiActionPicker() },
    ),
    addSlashCommands(() =>
      aiPort()
        .slashItems()
        .map((item): SlashCommand => ({
          id: item.id,
          category: "ai",
          label: item.label,
          description: item.descriptionKey ?? "",
          literal: !item.labelIsKey,
          preview: "AI",
          action: run(item),
        })),
    ),
    addContextMenuItems((_state, context) => {
      const items = context === "selected" ? aiPort().contextMenuItems() : [];
      if (items.length === 0) return [];
      return [
        {
          key: "ai-menu",
          label: translate("editor:ai.contextMenu.root"),
          contexts: ["selected"],
          run: () => undefined,
          children: items.map((item) => ({
            key: item.id,
            label: labelOf(item),
            run: (view: EditorView) => (view.state.selection.empty ? false : run(item)(view)),
          })),
        },
      ];
    }),
  ];
  return () => {
    for (const remove of removals) remove();
  };
}
