// The front-matter block in the editor: a compact line of its fields (or
// nothing while hidden) pinned to the top of the document. It cannot be
// dragged, typing while it is selected goes after it, and any step that
// leaves it below other content moves it back to the top.
import type { Node } from "prosemirror-model";
import { NodeSelection, Plugin, PluginKey, TextSelection, type EditorState, type Transaction } from "prosemirror-state";
import type { EditorView, NodeView } from "prosemirror-view";
import { translate } from "../../i18n";
import { selectNodeAt } from "../blocks/nodeActions";
import { changedInsideTopBlocks } from "../docChanges";
import type { EditorPlugin } from "../../markdown";
import { requestDocumentProperties } from "./blockState";
import { IMAGE_KEYS, fieldsOf, parseEditorSettings, EDITOR_KEY, type FrontmatterField } from "./fields";
import { isMapping, parseWarnings, parseYaml } from "./yaml";
import "./frontMatter.css";

function chrome<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  className: string,
  text?: string,
): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  el.className = className;
  el.setAttribute("data-editor-chrome", "true");
  if (text !== undefined) el.textContent = text;
  return el;
}

function isImageKey(key: string): boolean {
  return IMAGE_KEYS.has(key.replace(/^_/, ""));
}

function valueElement(field: FrontmatterField): HTMLElement[] {
  const value = field.value;
  if (Array.isArray(value)) {
    const out: HTMLElement[] = [];
    value.forEach((item, i) => {
      if (i > 0 && field.showDelimiter) {
        const sep = document.createElement("span");
        sep.className = "yaml-delimiter";
        sep.textContent = field.delimiter;
        out.push(sep);
      }
      const span = document.createElement("span");
      span.className = "yaml-value";
      span.textContent = typeof item === "object" ? JSON.stringify(item) : String(item);
      out.push(span);
    });
    return out;
  }
  const span = document.createElement("span");
  span.className = "yaml-value";
  if (isMapping(value)) span.textContent = "{…}";
  else if (value === "" || value === null || value === undefined) {
    span.textContent = translate("editor:yaml.empty");
    span.setAttribute("data-editor-chrome", "true");
  } else if (typeof value === "string" && isImageKey(field.key) && /^https?:\/\//.test(value)) {
    const wrap = document.createElement("span");
    wrap.className = "yaml-image-wrap";
    const img = document.createElement("img");
    img.className = "yaml-image";
    img.src = value;
    img.alt = field.alias || field.key;
    wrap.appendChild(img);
    return [wrap];
  } else span.textContent = String(value);
  return [span];
}

export class FrontmatterView implements NodeView {
  readonly dom: HTMLElement;
  private node: Node;

  constructor(
    node: Node,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
  ) {
    this.node = node;
    this.dom = document.createElement("section");
    this.dom.contentEditable = "false";
    this.dom.draggable = false;
    this.dom.tabIndex = 0;
    this.dom.setAttribute("data-editor", "yaml");
    this.dom.addEventListener("mousedown", (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      this.select();
    });
    this.dom.addEventListener("keydown", (e) => {
      if (e.key !== "Enter" && e.key !== " ") return;
      if (e.target !== this.dom) return;
      e.preventDefault();
      this.select();
    });
    this.render();
  }

  private select(): void {
    selectNodeAt(this.view, this.getPos());
    requestDocumentProperties();
  }

  private render(): void {
    const { rawYaml, visible, delimiter } = this.node.attrs as { rawYaml: string; visible: boolean; delimiter: string };
    this.dom.className = "yaml-inline";
    this.dom.setAttribute("data-delimiter", delimiter === "+++" ? "+++" : "---");
    if (!visible) {
      this.dom.replaceChildren();
      return;
    }
    const record = delimiter === "+++" ? {} : parseYaml(String(rawYaml ?? ""));
    const warnings = parseWarnings(record);
    const parts: HTMLElement[] = [];
    if (warnings.length) {
      this.dom.classList.add("yaml-has-warning");
      const badge = chrome("span", "yaml-warning-badge", "⚠");
      badge.title = warnings.join("\n");
      parts.push(badge);
    }
    const settings = parseEditorSettings(record[EDITOR_KEY]);
    const all = fieldsOf(record);
    const shown = all.filter((f) =>
      settings ? settings.get(f.key)?.showInEditor !== false && settings.has(f.key) : !f.key.startsWith("_"),
    );
    if (!shown.length) {
      const header = chrome("section", "yaml-header");
      header.append(chrome("span", "yaml-meta-label", translate("editor:yaml.metaLabel")));
      const hidden = settings ? all.length - shown.length : 0;
      const hint =
        settings && hidden > 0
          ? translate("editor:yaml.fieldsHidden", { count: hidden })
          : all.length
            ? translate("editor:yaml.fieldsCount", { count: all.length })
            : translate("editor:yaml.clickToAdd");
      header.append(chrome("span", "yaml-hint", hint));
      parts.push(header);
    }
    for (const field of shown) {
      const row = document.createElement("section");
      row.className = "yaml-field";
      row.setAttribute("data-yaml-key", field.key);
      if (field.showAlias) {
        const alias = document.createElement("span");
        alias.className = "yaml-alias";
        alias.textContent = field.alias;
        row.appendChild(alias);
        if (field.showSeparator) {
          const sep = document.createElement("span");
          sep.className = "yaml-separator";
          sep.textContent = field.separator;
          row.appendChild(sep);
        }
      }
      row.append(...valueElement(field));
      parts.push(row);
    }
    this.dom.replaceChildren(...parts);
  }

  update(node: Node): boolean {
    if (node.type !== this.node.type) return false;
    const changed = node.attrs.rawYaml !== this.node.attrs.rawYaml || node.attrs.visible !== this.node.attrs.visible;
    this.node = node;
    if (changed) this.render();
    return true;
  }

  stopEvent(): boolean {
    return false;
  }

  ignoreMutation(): boolean {
    return true;
  }
}

// ---------------------------------------------------------------- pinning

const isFrontmatter = (node: Node | null | undefined) => node?.type.name === "yaml_frontmatter";

function selectedFrontmatter(state: EditorState): { pos: number; node: Node } | null {
  const sel = state.selection;
  return sel instanceof NodeSelection && isFrontmatter(sel.node) ? { pos: sel.from, node: sel.node } : null;
}

/** A cursor just after the block (a new paragraph there when the next node is not a text block). */
function afterBlock(state: EditorState, pos: number, node: Node): Transaction {
  const after = pos + node.nodeSize;
  const tr = state.tr;
  const next = state.doc.resolve(after).nodeAfter;
  if (!next || !next.isTextblock) tr.insert(after, state.schema.nodes.paragraph.create());
  return tr.setSelection(TextSelection.create(tr.doc, after + 1));
}

/** Moves a front-matter block that is not first back to the top. */
export function pinToTop(state: EditorState): Transaction | null {
  let at = -1;
  let node: Node | null = null;
  state.doc.forEach((child, pos, index) => {
    if (at < 0 && isFrontmatter(child) && index > 0) {
      at = pos;
      node = child;
    }
  });
  if (at < 0 || !node) return null;
  const block = node as Node;
  const tr = state.tr.delete(at, at + block.nodeSize);
  tr.insert(0, block);
  return tr.setMeta("addToHistory", false);
}

export function frontmatterProtectionPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("yaml-frontmatter-protection"),
    appendTransaction(transactions, _old, state) {
      // Only a change of the top level can move a front-matter block: typing
      // inside a block does not look through the document's blocks.
      if (!transactions.some((tr) => tr.docChanged) || changedInsideTopBlocks(transactions)) return null;
      return pinToTop(state);
    },
    props: {
      handleKeyDown(view, event) {
        const selected = selectedFrontmatter(view.state);
        if (!selected || event.key !== "Enter" || event.ctrlKey || event.metaKey || event.altKey) return false;
        view.dispatch(afterBlock(view.state, selected.pos, selected.node).scrollIntoView());
        return true;
      },
      handleTextInput(view, _from, _to, text) {
        const selected = selectedFrontmatter(view.state);
        if (!selected) return false;
        const tr = afterBlock(view.state, selected.pos, selected.node);
        tr.insertText(text, tr.selection.from);
        view.dispatch(tr.scrollIntoView());
        return true;
      },
      handleDrop(view, event) {
        const at = view.posAtCoords({ left: event.clientX, top: event.clientY });
        if (!at) return false;
        if (at.pos === 0) return true;
        const selected = selectedFrontmatter(view.state);
        return selected !== null && at.pos >= selected.pos && at.pos <= selected.pos + selected.node.nodeSize;
      },
      handleDOMEvents: {
        dragstart(view, event) {
          const target = event.target instanceof Element ? event.target.closest('[data-editor="yaml"]') : null;
          if (target && view.dom.contains(target)) {
            event.preventDefault();
            return true;
          }
          return false;
        },
        mousedown(view, event) {
          if (event.button !== 0) return false;
          const first = view.state.doc.firstChild;
          if (!isFrontmatter(first)) return false;
          const dom = view.nodeDOM(0);
          if (!(dom instanceof HTMLElement)) return false;
          if (event.clientY >= dom.getBoundingClientRect().top) return false;
          event.preventDefault();
          view.dispatch(afterBlock(view.state, 0, first!));
          view.focus();
          return true;
        },
      },
    },
  });
}

export function withFrontmatterEditing(plugin: EditorPlugin): EditorPlugin {
  const nodes = (plugin.nodes ?? []).map((n) =>
    n.name === "yaml_frontmatter"
      ? {
          ...n,
          nodeView: (node: Node, view: EditorView, getPos: () => number | undefined) =>
            new FrontmatterView(node, view, getPos),
        }
      : n,
  );
  return { ...plugin, nodes, pmPlugins: [...(plugin.pmPlugins ?? []), frontmatterProtectionPlugin()] };
}
