// Timing of the editor's per-transaction work for the performance report and
// the typing and opening benchmarks: each ProseMirror plugin view's update is
// a stage of its own ("view.plugin.<key>"), as are each plugin's state set-up
// and update ("state.init.<key>", "state.apply.<key>") and its decorations
// ("decorations.<key>"), so a profile of typing or of an open names the
// plugin whose work grows with the document. A page driven by WebDriver (and only
// such a page) gets `window.__ravloEditorTrace` to read the stage table.
import type { Plugin, PluginView } from "prosemirror-state";
import type { EditorView, NodeViewConstructor } from "prosemirror-view";
import { getStageTimings, timeStage, type StageStats } from "../diagnostics/stages";

declare global {
  interface Window {
    __ravloEditorTrace?: { stages(): Record<string, StageStats> };
  }
}

const timed = new WeakSet<object>();

type StateSpec = { init(config: unknown, state: unknown): unknown; apply(...args: unknown[]): unknown };
type Decorations = (this: unknown, state: unknown) => unknown;

const stageKey = (plugin: Plugin) => String((plugin as unknown as { key: string }).key).replace(/\$\d*$/, "");

/** Wraps each plugin's view so that its updates are timed; a plugin is wrapped once however many sessions use it. */
export function timePluginViews(plugins: readonly Plugin[]): void {
  for (const plugin of plugins) {
    const spec = plugin.spec as { view?: (view: EditorView) => PluginView; state?: StateSpec };
    if (timed.has(spec)) continue;
    timed.add(spec);
    const key = stageKey(plugin);
    const field = spec.state;
    if (field) {
      const { init, apply } = field;
      field.init = function (this: unknown, config, state) {
        return timeStage(`state.init.${key}`, () => init.call(this, config, state));
      };
      field.apply = function (this: unknown, ...args) {
        return timeStage(`state.apply.${key}`, () => apply.apply(this, args));
      };
    }
    // The view reads a plugin's decorations from the plugin's own (bound) props.
    const props = plugin.props as { decorations?: Decorations };
    const decorations = props.decorations;
    if (decorations) props.decorations = function (state) {
      return timeStage(`decorations.${key}`, () => decorations.call(this, state));
    };
    const make = spec.view;
    if (!make) continue;
    const stage = `view.plugin.${key}`;
    spec.view = (view) => {
      const inner = make(view);
      return {
        update: inner.update ? (v, prev) => timeStage(stage, () => inner.update!(v, prev)) : undefined,
        destroy: inner.destroy ? () => inner.destroy!() : undefined,
      };
    };
  }
}

/** The node views with each construction timed ("nodeView.<name>"). */
export function timeNodeViews(views: Record<string, NodeViewConstructor>): Record<string, NodeViewConstructor> {
  return Object.fromEntries(
    Object.entries(views).map(([name, make]) => [name, (...args: Parameters<NodeViewConstructor>) => timeStage(`nodeView.${name}`, () => make(...args))]),
  );
}

export function installEditorTraceHook(): void {
  if (typeof window === "undefined" || typeof navigator === "undefined" || navigator.webdriver !== true) return;
  window.__ravloEditorTrace = { stages: () => Object.fromEntries([...getStageTimings()].map(([k, v]) => [k, { ...v }])) };
}
