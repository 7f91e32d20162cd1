// A counter raised after every update of the shown editor's view, for
// overlays that follow the document's layout (handles, toolbars).
import { Plugin, PluginKey } from "prosemirror-state";
import { createObservable } from "../../base/observable";

export const viewUpdates = createObservable(0);

export function viewUpdateSignalPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("view-update-signal"),
    view: () => ({
      update: () => viewUpdates.set((n) => n + 1),
    }),
  });
}
