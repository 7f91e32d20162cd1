// The commands components call (toolbar, menus) and the selection state they
// show, over the mounted editor's view.
import { useEffect, useMemo, useRef } from "react";
import { redo, undo } from "prosemirror-history";
import type { Command } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createCommandSet, setHeadingLevel, toggleLinkOrOpenTooltip, toggleTaskList } from "./commands";
import type { EditorCommandHooks } from "./editorManager";
import { computeSelectionState, sameSelectionState, type SelectionState } from "./selectionState";
import { scopedLog } from "../base/logger";
const log = scopedLog("MarkdownEditor");

const SELECTION_DEBOUNCE_MS = 100;

export interface ViewSource {
  view(): EditorView | null;
  /** The session's one selection-monitor subscription. */
  onViewUpdate?(listener: (view: EditorView) => void): () => void;
}

/** The command hooks over a view: each focuses it and runs on its state; false without a view. */
export function editorCommandHooks(source: ViewSource): EditorCommandHooks {
  const run = (pick: (set: ReturnType<typeof createCommandSet>) => Command) => () => {
    const view = source.view();
    if (!view) return false;
    view.focus();
    return pick(createCommandSet(view.state.schema))(view.state, view.dispatch, view);
  };
  const direct = (command: Command) => run(() => command);
  return {
    toggleBold: run((c) => c.toggleBold),
    toggleItalic: run((c) => c.toggleItalic),
    toggleStrikeThrough: run((c) => c.toggleStrikeThrough),
    toggleCode: run((c) => c.toggleCode),
    toggleLink: direct(toggleLinkOrOpenTooltip),
    toggleSup: run((c) => c.toggleSup),
    toggleSub: run((c) => c.toggleSub),
    toggleHighlight: run((c) => c.toggleHighlight),
    toggleUnderline: run((c) => c.toggleUnderline),
    setHeadingLevel: (level: number) => direct(setHeadingLevel(level))(),
    toggleBulletList: run((c) => c.toggleBulletList),
    toggleOrderedList: run((c) => c.toggleOrderedList),
    toggleTaskList: direct(toggleTaskList),
    toggleBlockquote: run((c) => c.toggleBlockquote),
    toggleCodeBlock: run((c) => c.toggleCodeBlock),
    insertHr: run((c) => c.insertHr),
    insertParagraph: run((c) => c.insertParagraph),
    undo: direct(undo),
    redo: direct(redo),
  };
}

/**
 * Follows the selection of the source's view: a new state is passed on,
 * 100 ms after the last change, only when it differs from the last one.
 */
export function followSelectionState(source: ViewSource, onState: (state: SelectionState) => void): () => void {
  let last: SelectionState | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const compute = (view: EditorView) => {
    try {
      const next = computeSelectionState(view.state);
      if (sameSelectionState(last, next)) return;
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        last = next;
        onState(next);
      }, SELECTION_DEBOUNCE_MS);
    } catch (error) {
      log.error("Failed to update selection state:", error);
    }
  };
  const unsubscribe = source.onViewUpdate?.(compute) ?? (() => undefined);
  const frame = requestAnimationFrame(() => {
    const view = source.view();
    if (!view) return;
    try {
      last = computeSelectionState(view.state);
      onState(last);
    } catch (error) {
      log.error("Failed to update selection state:", error);
    }
  });
  return () => {
    unsubscribe();
    cancelAnimationFrame(frame);
    if (timer !== null) clearTimeout(timer);
  };
}

/** The hook form: the command hooks, and the selection state passed to the callback. */
export function useEditorCommands(
  viewRef: { current: ViewSource | null },
  onSelectionState?: (state: SelectionState) => void,
): EditorCommandHooks {
  const callback = useRef(onSelectionState);
  callback.current = onSelectionState;
  const hooks = useMemo(() => editorCommandHooks({ view: () => viewRef.current?.view() ?? null }), [viewRef]);
  const source = viewRef.current;
  useEffect(() => {
    if (!source || !callback.current) return;
    return followSelectionState(source, (state) => callback.current?.(state));
  }, [source]);
  return hooks;
}
