// Timing of the editor's per-transaction work for the performance report and
// the typing benchmark: each ProseMirror plugin view's update is a stage of
// its own ("view.plugin.<key>"), so a profile of typing names the plugin
// whose work grows with the document. A page driven by WebDriver (and only
// such a page) gets `window.__ravloEditorTrace` to read the stage table.
import type { Plugin, PluginView } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { getStageTimings, timeStage, type StageStats } from "../diagnostics/stages";

declare global {
  interface Window {
    __ravloEditorTrace?: { stages(): Record<string, StageStats> };
  }
}

const timed = new WeakSet<object>();

/** Wraps each plugin's view so that its updates are timed; a plugin is wrapped once however many sessions use it. */
export function timePluginViews(plugins: readonly Plugin[]): void {
  for (const plugin of plugins) {
    const spec = plugin.spec as { view?: (view: EditorView) => PluginView };
    const make = spec.view;
    if (!make || timed.has(spec)) continue;
    timed.add(spec);
    const stage = `view.plugin.${String((plugin as unknown as { key: string }).key).replace(/\$\d*$/, "")}`;
    spec.view = (view) => {
      const inner = make(view);
      return {
        update: inner.update ? (v, prev) => timeStage(stage, () => inner.update!(v, prev)) : undefined,
        destroy: inner.destroy ? () => inner.destroy!() : undefined,
      };
    };
  }
}

export function installEditorTraceHook(): void {
  if (typeof window === "undefined" || typeof navigator === "undefined" || navigator.webdriver !== true) return;
  window.__ravloEditorTrace = { stages: () => Object.fromEntries([...getStageTimings()].map(([k, v]) => [k, { ...v }])) };
}
