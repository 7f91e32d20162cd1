// Timing of the editor's per-transaction work for the performance report and
// the typing and opening benchmarks: each ProseMirror plugin's view update,
// state set-up and update, appended transactions, decorations and key and
// text input handlers are stages of their own ("view.plugin.<key>",
// "state.init.<key>", "state.apply.<key>", "append.<key>", "decorations.<key>",
// "keydown.<key>", "textInput.<key>"), as is each node view's construction
// ("nodeView.<name>"), so a profile of typing or of an open names the plugin
// whose work grows with the document. A page driven by WebDriver (and only
// such a page) gets `window.__ravloEditorTrace` to read the stage table.
import type { Plugin, PluginView } from "prosemirror-state";
import { EditorView, type NodeViewConstructor } from "prosemirror-view";
import {
  getStageTimings,
  keepStageTimeline,
  recordStageTiming,
  takeStageTimeline,
  timeStage,
  type StageSample,
  type StageStats,
} from "../diagnostics/stages";
import { setParseStageRecorder } from "../markdown";

declare global {
  interface Window {
    __ravloEditorTrace?: {
      stages(): Record<string, StageStats>;
      /** Starts or stops the record of samples in time order; `timeline` answers (and clears) it. */
      keepTimeline(on: boolean): void;
      timeline(): StageSample[];
    };
  }
}

const timed = new WeakSet<object>();

type TimedSpec = {
  view?: (view: EditorView) => PluginView;
  state?: { init: (...args: never[]) => unknown; apply: (...args: never[]) => unknown };
  appendTransaction?: (...args: never[]) => unknown;
};

/** `fn` with each call timed under `stage`. */
function timedCall<A extends never[], R>(stage: string, fn: (...args: A) => R): (...args: A) => R {
  return function (this: unknown, ...args: A) {
    return timeStage(stage, () => fn.apply(this, args));
  };
}

/**
 * Wraps each plugin's view, state field, appended transactions and
 * decorations so that their work is timed; a plugin is wrapped once however
 * many sessions use it (before the state that holds it is made).
 */
export function timePluginViews(plugins: readonly Plugin[]): void {
  plugins.forEach((plugin, index) => {
    const spec = plugin.spec as TimedSpec;
    if (timed.has(spec)) return;
    timed.add(spec);
    // A plugin made without a key of its own is named by its place in the list.
    const key = String((plugin as unknown as { key: string }).key).replace(/\$\d*$/, "");
    const name = key === "plugin" ? `plugin#${index}` : key;
    if (spec.state) {
      spec.state.init = timedCall(`state.init.${name}`, spec.state.init);
      spec.state.apply = timedCall(`state.apply.${name}`, spec.state.apply);
    }
    if (spec.appendTransaction) spec.appendTransaction = timedCall(`append.${name}`, spec.appendTransaction);
    const props = plugin.props as Record<string, ((...args: never[]) => unknown) | undefined>;
    if (props.decorations) props.decorations = timedCall(`decorations.${name}`, props.decorations);
    // The handlers every key passes through (one that handles the key times its own transaction too).
    if (props.handleKeyDown) props.handleKeyDown = timedCall(`keydown.${name}`, props.handleKeyDown);
    if (props.handleTextInput) props.handleTextInput = timedCall(`textInput.${name}`, props.handleTextInput);
    const make = spec.view;
    if (!make) return;
    const stage = `view.plugin.${name}`;
    spec.view = (view) => {
      const inner = timeStage(`view.create.${name}`, () => make(view));
      return {
        update: inner.update ? (v, prev) => timeStage(stage, () => inner.update!(v, prev)) : undefined,
        destroy: inner.destroy ? () => inner.destroy!() : undefined,
      };
    };
  });
}

/** The node views with each construction timed ("nodeView.<name>"). */
export function timeNodeViews(views: Record<string, NodeViewConstructor>): Record<string, NodeViewConstructor> {
  return Object.fromEntries(
    Object.entries(views).map(([name, make]) => [
      name,
      (...args: Parameters<NodeViewConstructor>) => timeStage(`nodeView.${name}`, () => make(...args)),
    ]),
  );
}

let scrollTimed = false;

/** The parts of the view the trace times that its typings leave out. */
interface ViewInternals {
  scrollToSelection: () => void;
  updatePluginViews: (...args: never[]) => void;
  updateStateInner: (...args: never[]) => void;
  docView: object;
  domObserver: object;
}

/** Times `owner[method]` under `stage`, once per owner. */
function timeInstance(owner: object, method: string, stage: string): void {
  if (timed.has(owner)) return;
  timed.add(owner);
  const record = owner as Record<string, (...args: never[]) => unknown>;
  record[method] = timedCall(stage, record[method]);
}

export function installEditorTraceHook(): void {
  if (typeof window === "undefined" || typeof navigator === "undefined" || navigator.webdriver !== true) return;
  // Scrolling the caret into view reads the layout the update left: the layout's share of an update.
  if (!scrollTimed) {
    scrollTimed = true;
    const proto = EditorView.prototype as unknown as ViewInternals;
    proto.scrollToSelection = timedCall("view.scrollToSelection", proto.scrollToSelection);
    // The view library's own shares of an update: redrawing the document
    // (its walk over the top-level blocks) and the plugin views; and reading
    // a key's change back from the DOM (the transaction it dispatches included).
    proto.updatePluginViews = timedCall("view.pluginViews", proto.updatePluginViews);
    const inner = proto.updateStateInner;
    proto.updateStateInner = function (this: ViewInternals, ...args: never[]) {
      timeInstance(this.docView, "update", "view.docUpdate");
      const observer = Object.getPrototypeOf(this.domObserver) as Record<string, unknown>;
      timeInstance(observer, "flush", "view.readDOM");
      return inner.apply(this, args);
    };
  }
  // The parse's own stages (worker, conversion) join the table.
  setParseStageRecorder(recordStageTiming);
  window.__ravloEditorTrace = {
    stages: () => Object.fromEntries([...getStageTimings()].map(([k, v]) => [k, { ...v }])),
    keepTimeline: keepStageTimeline,
    timeline: takeStageTimeline,
  };
}
