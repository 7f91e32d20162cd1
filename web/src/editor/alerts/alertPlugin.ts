// The blockquote-alert plugin's editing side: after every view update it
// publishes the innermost blockquote around the cursor for the alert
// toolbar, and the toolbar's changes are one transaction each.
import { Plugin, PluginKey, type EditorState } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createObservable } from "../../base/observable";
import type { EditorPlugin } from "../../markdown";

export const ALERT_TYPES = ["note", "tip", "important", "warning", "caution"] as const;
export type AlertType = (typeof ALERT_TYPES)[number];

export interface AlertTarget {
  pos: number;
  alertType: AlertType | null;
  alertTitle: string | null;
  showTitle: boolean;
}

export const alertTarget = createObservable<AlertTarget | null>(null);

const TITLE_MAX = 50;

export function quoteAround(state: EditorState): AlertTarget | null {
  const quote = state.schema.nodes.blockquote;
  const { $from } = state.selection;
  for (let d = $from.depth; d > 0; d--) {
    const node = $from.node(d);
    if (node.type !== quote) continue;
    return {
      pos: $from.before(d),
      alertType: node.attrs.alertType ?? null,
      alertTitle: node.attrs.alertTitle ?? null,
      showTitle: node.attrs.showTitle !== false,
    };
  }
  return null;
}

function same(a: AlertTarget | null, b: AlertTarget | null): boolean {
  return (
    a === b ||
    (!!a &&
      !!b &&
      a.pos === b.pos &&
      a.alertType === b.alertType &&
      a.alertTitle === b.alertTitle &&
      a.showTitle === b.showTitle)
  );
}

function publish(state: EditorState): void {
  const next = quoteAround(state);
  if (!same(alertTarget.get(), next)) alertTarget.set(next);
}

export function alertTrackerPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("blockquote-alert"),
    view(view) {
      publish(view.state);
      return {
        update: (v) => publish(v.state),
        destroy: () => alertTarget.set(null),
      };
    },
  });
}

/** The capitalised type, the title shown when no custom one is set. */
export function defaultAlertTitle(type: string): string {
  return type ? type[0].toUpperCase() + type.slice(1) : "";
}

/** A custom title as stored: double quotes and line breaks removed, trimmed, at most 50 characters; null when empty. */
export function cleanAlertTitle(text: string): string | null {
  const clean = text
    .replace(/["\r\n]/g, "")
    .trim()
    .slice(0, TITLE_MAX);
  return clean || null;
}

function change(
  view: EditorView,
  pos: number,
  attrs: (current: Record<string, unknown>) => Record<string, unknown>,
): boolean {
  const node = view.state.doc.nodeAt(pos);
  if (!node || node.type !== view.state.schema.nodes.blockquote) return false;
  view.dispatch(view.state.tr.setNodeMarkup(pos, undefined, attrs(node.attrs)));
  view.focus();
  return true;
}

/** Sets the type (null: a plain quote), clears the custom title and shows the title. */
export function setAlertType(view: EditorView, pos: number, type: AlertType | null): boolean {
  return change(view, pos, (a) => ({ ...a, alertType: type, alertTitle: null, showTitle: true }));
}

export function toggleAlertTitle(view: EditorView, pos: number): boolean {
  return change(view, pos, (a) => ({ ...a, showTitle: a.showTitle === false }));
}

export function setAlertTitle(view: EditorView, pos: number, text: string | null): boolean {
  return change(view, pos, (a) => ({ ...a, alertTitle: text === null ? null : cleanAlertTitle(text) }));
}

export function alertEditorPlugin(part: EditorPlugin): EditorPlugin {
  return { ...part, name: "blockquote-alert", pmPlugins: [...(part.pmPlugins ?? []), alertTrackerPlugin()] };
}
