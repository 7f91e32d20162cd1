// The document-properties panel's model, one for the page: the fields of
// the shown editor's front-matter block, rebuilt when the block's text
// changes from elsewhere, and written back through the patcher (structural
// changes at once, typing after 400 ms of quiet).
import { useEffect, useSyncExternalStore } from "react";
import { Plugin, PluginKey } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createObservable } from "../../base/observable";
import { EditorManager } from "../editorManager";
import { frontmatterBlockOf, frontmatterRefusals, publishRefusals, type FrontmatterBlockState } from "./blockState";
import { fieldsOf, writeFields, type FrontmatterField } from "./fields";
import { blockRefusal, type BlockRefusalReason, type Refusal } from "./patch";
import { splitFrontmatter } from "./text";
import { parseWarnings, parseYaml, type YamlRecord } from "./yaml";
import { frontmatterVisible } from "../../markdown";

const TYPING_DELAY_MS = 400;

/** The shown editor's block, kept current by the editor's "frontmatter-monitor" plugin. */
export const frontmatterBlock = createObservable<{ view: EditorView | null; block: FrontmatterBlockState }>({
  view: null,
  block: { pos: -1, rawYaml: "", visible: false, delimiter: "" },
});

export function frontmatterMonitorPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("frontmatter-monitor"),
    view(view) {
      const publish = () => {
        const block = frontmatterBlockOf(view.state);
        const current = frontmatterBlock.get();
        if (
          current.view === view &&
          current.block.pos === block.pos &&
          current.block.rawYaml === block.rawYaml &&
          current.block.visible === block.visible
        )
          return;
        frontmatterBlock.set({ view, block });
      };
      publish();
      return {
        update: (_v, previous) => {
          if (view.state.doc !== previous.doc || frontmatterBlock.get().view !== view) publish();
        },
        destroy: () => {
          if (frontmatterBlock.get().view === view)
            frontmatterBlock.set({ view: null, block: { pos: -1, rawYaml: "", visible: false, delimiter: "" } });
        },
      };
    },
  });
}

export interface PanelState {
  view: EditorView | null;
  block: FrontmatterBlockState;
  record: YamlRecord;
  fields: FrontmatterField[];
  refusal: BlockRefusalReason | null;
  warnings: string[];
}

function stateFor(view: EditorView | null, block: FrontmatterBlockState): PanelState {
  const record = block.delimiter === "---" ? parseYaml(block.rawYaml) : {};
  return {
    view,
    block,
    record,
    fields: block.delimiter === "---" ? fieldsOf(record) : [],
    refusal: block.delimiter === "---" ? blockRefusal(block.rawYaml) : null,
    warnings: parseWarnings(record),
  };
}

function createPanelStore() {
  const state = createObservable<PanelState>(stateFor(null, frontmatterBlock.get().block));
  let pending: ReturnType<typeof setTimeout> | null = null;
  let ownRaw: string | null = null;

  const dropPending = () => {
    if (pending !== null) clearTimeout(pending);
    pending = null;
  };

  frontmatterBlock.subscribe(() => {
    const { view, block } = frontmatterBlock.get();
    if (ownRaw !== null && block.rawYaml === ownRaw && view === state.get().view) {
      ownRaw = null;
      state.set((s) => ({ ...s, block, record: parseYaml(block.rawYaml), refusal: blockRefusal(block.rawYaml) }));
      return;
    }
    dropPending();
    publishRefusals([]);
    state.set(stateFor(view, block));
  });

  const write = () => {
    dropPending();
    const { view, block, record, fields } = state.get();
    if (!view || block.pos < 0 || block.delimiter !== "---") return;
    const result = writeFields(block.rawYaml, record, fields);
    publishRefusals(result.refused);
    if (!result.applied || result.text === block.rawYaml) return;
    const node = view.state.doc.nodeAt(block.pos);
    if (!node || node.type.name !== "yaml_frontmatter") return;
    ownRaw = result.text;
    view.dispatch(
      view.state.tr.setNodeMarkup(block.pos, undefined, {
        ...node.attrs,
        rawYaml: result.text,
        visible: frontmatterVisible(result.text, "---"),
      }),
    );
  };

  return {
    state,
    /** Changes the field list; `typing` waits for 400 ms of quiet before writing. */
    setFields(fields: FrontmatterField[], typing = false): void {
      state.set((s) => ({ ...s, fields }));
      dropPending();
      if (typing) pending = setTimeout(write, TYPING_DELAY_MS);
      else write();
    },
    /** Writes a pending change now (the panel lost focus or closes). */
    flush(): void {
      if (pending !== null) write();
    },
  };
}

export const frontmatterPanelStore = createPanelStore();

export function usePanelState(): PanelState {
  return useSyncExternalStore(
    frontmatterPanelStore.state.subscribe,
    frontmatterPanelStore.state.get,
    frontmatterPanelStore.state.get,
  );
}

export function useRefusals(): readonly Refusal[] {
  return useSyncExternalStore(frontmatterRefusals.subscribe, frontmatterRefusals.get, frontmatterRefusals.get);
}

// ---------------------------------------------------------------- presence of a newly shown document

const handled = new Set<string>();

/** Makes sure a shown document whose text begins with YAML front matter has its block in the editor. */
export function useFrontmatterPresence(text: string | null | undefined, docId: string | null | undefined): void {
  useEffect(() => {
    if (!docId || !text || handled.has(docId)) return;
    const split = splitFrontmatter(text);
    if (!split) return;
    let done = false;
    const attempt = (): boolean => {
      const view = EditorManager.getState().view;
      if (!view || (view as { isDestroyed?: boolean }).isDestroyed) return false;
      if (EditorManager.getRenderedDocId() !== docId) return false;
      const first = view.state.doc.firstChild;
      const type = view.state.schema.nodes.yaml_frontmatter;
      if (type && first?.type !== type) {
        view.dispatch(
          view.state.tr.insert(
            0,
            type.create({ rawYaml: split.yaml, visible: frontmatterVisible(split.yaml, "---"), delimiter: "---" }),
          ),
        );
      }
      handled.add(docId);
      return true;
    };
    if (attempt()) return;
    const off = EditorManager.subscribe(() => {
      if (!done && attempt()) {
        done = true;
        off();
      }
    });
    return () => {
      done = true;
      off();
    };
  }, [text, docId]);
}
