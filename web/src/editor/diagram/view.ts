// The diagram block in the editor: the rendered SVG (only the newest render
// is shown), an error block with the source when the library refuses it,
// the caption line, resize handles while selected, and the edit panel.
import type { Node } from "prosemirror-model";
import { Plugin, PluginKey } from "prosemirror-state";
import type { EditorView, NodeView } from "prosemirror-view";
import { translate } from "../../i18n";
import { captionMode, createCaption } from "../blocks/caption";
import { createFloatLayer } from "../blocks/floatLayer";
import { scrollRootOf, trackRichBlock, whenNearView, type RenderFailure } from "../blocks/lazyRender";
import { createPanelToggle, cursorAfterNode, selectNodeAt } from "../blocks/nodeActions";
import { diagramErrorText, nextDiagramId, renderDiagram } from "./library";
import { scaleFromWidth, updateDiagramSettings } from "./settings";
import "./diagram.css";

export const SCALE_ONLY = "mermaidScaleOnly";
export const CAPTION_ONLY = "mermaidCaptionOnly";

/** The view whose edit button the toolbar currently drives. */
let editTarget: DiagramView | null = null;

export function openDiagramEditorOfSelection(): boolean {
  if (!editTarget) return false;
  editTarget.openEditor();
  return true;
}

export class DiagramView implements NodeView {
  readonly dom: HTMLElement;
  private readonly box: HTMLElement;
  private readonly caption;
  private readonly float;
  private node: Node;
  private renderCount = 0;
  private selected = false;
  private destroyed = false;
  private cancelLazy: (() => void) | null = null;
  /** The current render (null until the block is woken), and the removal from the blocks awaited by exports. */
  private rendering: Promise<RenderFailure | null> | null = null;
  private readonly untrack: () => void;
  private svg: SVGSVGElement | null = null;
  private dragStartWidth = 0;
  private dragWidth: number | null = null;
  private resizedSinceCreated = false;
  private readonly editor = createPanelToggle();

  constructor(
    node: Node,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
  ) {
    this.node = node;
    this.dom = document.createElement("section");
    this.dom.contentEditable = "false";
    this.dom.setAttribute("data-editor", "mermaid");
    this.box = document.createElement("section");
    this.box.className = "mermaid-svg-container";
    this.caption = createCaption("mermaid", {
      onStartEdit: () => cursorAfterNode(this.view, this.getPos()),
      onCommit: (text) => this.commitCaption(text),
      onEnd: () => this.view.focus(),
    });
    this.dom.append(this.box, this.caption.display, this.caption.input);
    this.float = createFloatLayer("mermaid", {
      start: () => {
        this.dragStartWidth = this.svg?.getBoundingClientRect().width ?? 0;
      },
      move: (dx, _dy, corner) => this.dragTo(this.dragStartWidth + (corner === "tl" || corner === "bl" ? -dx : dx)),
      end: () => this.commitDrag(),
    });
    this.dom.addEventListener("mousedown", (e) => {
      if (
        e.button !== 0 ||
        this.caption.display.contains(e.target as globalThis.Node) ||
        e.target === this.caption.input
      )
        return;
      e.preventDefault();
      selectNodeAt(this.view, this.getPos());
    });
    this.dom.addEventListener("keydown", (e) => {
      if ((e.key === "Enter" || e.key === " ") && this.selected) {
        e.preventDefault();
        this.openEditor();
      }
    });
    this.dom.tabIndex = 0;
    this.showCaption();
    this.untrack = trackRichBlock(this.dom, () => this.outcome());
    this.scheduleRender();
  }

  // ---------------------------------------------------------------- rendering

  private scheduleRender(): void {
    this.cancelLazy?.();
    this.box.setAttribute("data-editor-placeholder", "true");
    this.cancelLazy = whenNearView(
      this.dom,
      () => {
        this.cancelLazy = null;
        this.startRender();
      },
      scrollRootOf(this.view),
    );
  }

  private startRender(): void {
    this.rendering = this.render();
  }

  /** The outcome of the newest render, once it is done (a render started meanwhile is awaited too). */
  private async outcome(): Promise<RenderFailure | null> {
    for (;;) {
      const seen = this.rendering;
      const result = seen ? await seen : null;
      if (seen === this.rendering) return this.destroyed ? null : result;
    }
  }

  private async render(): Promise<RenderFailure | null> {
    const mine = ++this.renderCount;
    const code = String(this.node.attrs.code ?? "");
    this.dom.classList.remove("mermaid--empty", "mermaid--error");
    if (!code.trim()) {
      this.svg = null;
      this.dom.classList.add("mermaid--empty");
      this.box.removeAttribute("data-editor-placeholder");
      this.box.replaceChildren(document.createTextNode(translate("editor:mermaid.emptyChart")));
      this.float.place(null, false);
      return null;
    }
    let failure: RenderFailure | null = null;
    try {
      const { element } = await renderDiagram(nextDiagramId(), code);
      if (mine !== this.renderCount || this.destroyed) return null;
      this.svg = element;
      this.box.removeAttribute("data-editor-placeholder");
      this.box.replaceChildren(element);
      this.applySize();
    } catch (error) {
      if (mine !== this.renderCount || this.destroyed) return null;
      failure = { kind: "diagram", element: this.dom, source: code, message: diagramErrorText(error) };
      this.svg = null;
      this.dom.classList.add("mermaid--error");
      this.box.removeAttribute("data-editor-placeholder");
      const content = document.createElement("div");
      content.className = "mermaid-error-content";
      const title = document.createElement("div");
      title.className = "mermaid-error-title";
      title.textContent = translate("editor:mermaid.syntaxError");
      const detail = document.createElement("div");
      detail.className = "mermaid-error-detail";
      detail.textContent = diagramErrorText(error);
      const source = document.createElement("pre");
      source.className = "mermaid-error-source";
      source.textContent = code;
      content.append(title, detail, source);
      this.box.replaceChildren(content);
    }
    this.placeFloat();
    return failure;
  }

  private applySize(): void {
    const svg = this.svg;
    if (!svg) return;
    svg.style.maxWidth = "100%";
    svg.style.height = "auto";
    svg.removeAttribute("width");
    const scale = this.node.attrs.scale as number | null;
    if (scale !== null && scale !== undefined) svg.style.width = `${scale}%`;
    else {
      const width = svg.viewBox?.baseVal?.width ?? 0;
      svg.style.width = width > 0 ? `${width}px` : "";
    }
  }

  // ---------------------------------------------------------------- caption

  private showCaption(): void {
    const { showCaption, caption } = this.node.attrs as { showCaption: boolean; caption: string };
    this.caption.show(
      captionMode(showCaption, caption ?? "", this.selected),
      caption ?? "",
      translate("editor:mermaid.captionPlaceholder"),
    );
  }

  private commitCaption(text: string): void {
    const pos = this.getPos();
    if (pos === undefined) return;
    const code = updateDiagramSettings(String(this.node.attrs.code), { caption: text || null });
    const tr = this.view.state.tr
      .setNodeMarkup(pos, undefined, { ...this.node.attrs, code, caption: text })
      .setMeta(CAPTION_ONLY, true);
    this.view.dispatch(tr);
  }

  // ---------------------------------------------------------------- resizing

  private available(): number {
    const style = getComputedStyle(this.dom);
    const padding = (parseFloat(style.paddingLeft) || 0) + (parseFloat(style.paddingRight) || 0);
    return Math.max(1, this.dom.clientWidth - padding);
  }

  private dragTo(width: number): void {
    if (!this.svg) return;
    const kept = Math.max(50, Math.min(width, this.available()));
    this.dragWidth = kept;
    this.svg.style.width = `${kept}px`;
  }

  private commitDrag(): void {
    if (this.dragWidth === null) return;
    this.resizedSinceCreated = true;
    this.writeScale(scaleFromWidth(this.dragWidth, this.available()));
    window.addEventListener("resize", this.onWindowResize);
  }

  private writeScale(scale: number): void {
    const pos = this.getPos();
    if (pos === undefined) return;
    const code = updateDiagramSettings(String(this.node.attrs.code), { scale });
    this.view.dispatch(
      this.view.state.tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, code, scale }).setMeta(SCALE_ONLY, true),
    );
  }

  private readonly onWindowResize = () => {
    if (!this.resizedSinceCreated || this.dragWidth === null || this.node.attrs.scale === null) return;
    const scale = scaleFromWidth(this.dragWidth, this.available());
    if (scale !== this.node.attrs.scale) this.writeScale(scale);
  };

  private placeFloat(): void {
    this.float.place(this.svg, this.selected && this.svg !== null);
  }

  // ---------------------------------------------------------------- selection and editing

  openEditor(): void {
    this.editor.toggle(
      async (onClosed) =>
        (await import("./DiagramEditPanel")).openDiagramEditPanel({
          view: this.view,
          getPos: this.getPos,
          anchor: () => this.dom.getBoundingClientRect(),
          onClosed,
        }),
      () => !this.destroyed,
    );
  }

  selectNode(): void {
    this.selected = true;
    this.dom.classList.add("mermaid--selected");
    editTarget = this;
    this.showCaption();
    this.placeFloat();
  }

  deselectNode(): void {
    this.selected = false;
    this.dom.classList.remove("mermaid--selected");
    if (editTarget === this) editTarget = null;
    this.showCaption();
    this.placeFloat();
  }

  update(node: Node): boolean {
    if (node.type !== this.node.type) return false;
    const previous = this.node;
    this.node = node;
    if (node.attrs.code === previous.attrs.code) {
      this.showCaption();
      this.applySize();
      return true;
    }
    const scaleOnly = previous.attrs.scale !== node.attrs.scale && previous.attrs.caption === node.attrs.caption;
    const captionOnly = previous.attrs.caption !== node.attrs.caption && previous.attrs.scale === node.attrs.scale;
    if (this.pendingMeta(scaleOnly, captionOnly)) {
      this.applySize();
      this.showCaption();
      this.placeFloat();
      return true;
    }
    this.showCaption();
    if (this.svg || this.renderCount > 0) this.startRender();
    else this.scheduleRender();
    return true;
  }

  /** Whether the last step was this block's own scale or caption write. */
  private pendingMeta(scaleOnly: boolean, captionOnly: boolean): boolean {
    const last = diagramStepKey.getState(this.view.state);
    return (scaleOnly && last === SCALE_ONLY) || (captionOnly && last === CAPTION_ONLY);
  }

  stopEvent(event: Event): boolean {
    const target = event.target as globalThis.Node | null;
    return (
      target === this.caption.input ||
      (target !== null && this.caption.display.contains(target) && event.type === "mousedown")
    );
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.destroyed = true;
    this.cancelLazy?.();
    this.untrack();
    this.float.destroy();
    this.editor.close();
    window.removeEventListener("resize", this.onWindowResize);
    if (editTarget === this) editTarget = null;
  }
}

export const diagramStepKey = new PluginKey<string | null>("mermaid-step");

/** Remembers whether the last transaction was a block's own scale or caption write. */
export function diagramStepPlugin(): Plugin<string | null> {
  return new Plugin<string | null>({
    key: diagramStepKey,
    state: {
      init: () => null,
      apply: (tr) => (tr.getMeta(SCALE_ONLY) ? SCALE_ONLY : tr.getMeta(CAPTION_ONLY) ? CAPTION_ONLY : null),
    },
  });
}
