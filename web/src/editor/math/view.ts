// Formulas in the editor, inline ($…$) and as blocks ($$…$$): typeset by
// MathJax when they come near the view, shown as text while the library
// loads or when it fails; blocks add a caption line and resize handles that
// change the formula's font size.
import type { Node } from "prosemirror-model";
import type { EditorView, NodeView } from "prosemirror-view";
import { translate } from "../../i18n";
import { captionMode, createCaption, type CaptionParts } from "../blocks/caption";
import { createFloatLayer, type FloatLayer } from "../blocks/floatLayer";
import { scrollRootOf, trackRichBlock, whenNearView, type RenderFailure } from "../blocks/lazyRender";
import { createPanelToggle, cursorAfterNode, selectNodeAt } from "../blocks/nodeActions";
import { dragFontSize, storedFontSize } from "./formula";
import { hasTexError, loadMathLibrary, mathLibrary } from "./library";
import "./math.css";

let editTarget: MathView | null = null;

export function openFormulaEditorOfSelection(): boolean {
  if (!editTarget) return false;
  editTarget.openEditor();
  return true;
}

export class MathView implements NodeView {
  readonly dom: HTMLElement;
  private readonly target: HTMLElement;
  private readonly prefix: string;
  private readonly block: boolean;
  private readonly caption: CaptionParts | null = null;
  private readonly float: FloatLayer | null = null;
  private node: Node;
  private selected = false;
  private destroyed = false;
  private rendered = false;
  private cancelLazy: (() => void) | null = null;
  /** The current render (null until the formula is woken), and the removal from the blocks awaited by exports. */
  private rendering: Promise<RenderFailure | null> | null = null;
  private readonly untrack: () => void;
  private dragStart = 1;
  private dragSize: number | null = null;
  private readonly editor = createPanelToggle();

  constructor(
    node: Node,
    private readonly view: EditorView,
    private readonly getPos: () => number | undefined,
  ) {
    this.node = node;
    this.block = node.type.name === "math";
    this.prefix = this.block ? "math-display" : "math-inline";
    this.dom = document.createElement(this.block ? "section" : "span");
    this.dom.className = this.prefix;
    this.dom.contentEditable = "false";
    this.dom.tabIndex = 0;
    this.dom.setAttribute("role", "button");
    this.dom.setAttribute("data-editor", this.block ? "math-block" : "math-inline");
    if (this.block) {
      this.target = document.createElement("section");
      this.target.className = "math-body";
      this.caption = createCaption("math", {
        onStartEdit: () => cursorAfterNode(this.view, this.getPos()),
        onCommit: (text) => {
          const pos = this.getPos();
          if (pos !== undefined)
            this.view.dispatch(this.view.state.tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, caption: text }));
        },
        onEnd: () => this.view.focus(),
      });
      this.dom.append(this.target, this.caption.display, this.caption.input);
      this.float = createFloatLayer("math", {
        start: () => {
          this.dragStart = (this.node.attrs.fontSize as number | null) ?? 1;
        },
        move: (dx, dy, corner) => {
          this.dragSize = dragFontSize(this.dragStart, dx, dy, corner);
          this.target.style.fontSize = `${this.dragSize}em`;
        },
        end: () => this.commitSize(),
      });
    } else this.target = this.dom;
    this.dom.addEventListener("mousedown", (e) => {
      if (
        e.button !== 0 ||
        (this.caption &&
          (this.caption.display.contains(e.target as globalThis.Node) || e.target === this.caption.input))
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
    this.showCaption();
    this.untrack = trackRichBlock(this.dom, () => this.outcome());
    this.cancelLazy = whenNearView(
      this.dom,
      () => {
        this.cancelLazy = null;
        this.render();
      },
      scrollRootOf(this.view),
    );
    if (!this.rendered) this.showText(this.formula() || this.emptyText(), false);
  }

  private formula(): string {
    return String(this.node.attrs.formula ?? "");
  }

  private emptyText(): string {
    return translate(this.block ? "editor:math.emptyBlock" : "editor:math.empty");
  }

  private showText(text: string, error: boolean): void {
    this.target.replaceChildren(document.createTextNode(text));
    if (error) this.classes("--error");
  }

  private classes(...states: string[]): void {
    for (const s of ["--selected", "--empty", "--error"]) {
      this.dom.classList.remove(this.prefix + s);
      if (this.block) this.target.classList.remove(this.prefix + s);
    }
    if (this.selected) this.dom.classList.add(this.prefix + "--selected");
    for (const s of states) {
      this.dom.classList.add(this.prefix + s);
      if (this.block && s === "--error") this.target.classList.add(this.prefix + s);
    }
  }

  /** The outcome of the newest render, once it is done (a render started meanwhile is awaited too). */
  private async outcome(): Promise<RenderFailure | null> {
    for (;;) {
      const seen = this.rendering;
      const result = seen ? await seen : null;
      if (seen === this.rendering) return this.destroyed ? null : result;
    }
  }

  render(): void {
    this.rendering = this.typeset();
  }

  private failure(message: string): RenderFailure {
    return { kind: "formula", element: this.dom, source: this.formula(), message };
  }

  private async typeset(): Promise<RenderFailure | null> {
    if (this.destroyed) return null;
    this.rendered = true;
    this.classes();
    const size = this.node.attrs.fontSize as number | null | undefined;
    if (this.block) {
      this.target.style.fontSize = size ? `${size}em` : "";
      this.target.style.overflowX = size ? "visible" : "";
    }
    const formula = this.formula();
    if (!formula.trim()) {
      this.target.replaceChildren(document.createTextNode(this.emptyText()));
      this.classes("--empty");
      this.placeFloat();
      return null;
    }
    let library = mathLibrary();
    if (!library) {
      this.target.replaceChildren(document.createTextNode(translate("editor:math.loading")));
      this.classes("--empty");
      try {
        library = await loadMathLibrary();
      } catch (error) {
        if (this.destroyed) return null;
        this.classes();
        this.showText(formula, true);
        return this.failure(error instanceof Error ? error.message : String(error));
      }
      // A newer render (the formula changed meanwhile) shows instead.
      if (this.destroyed || formula !== this.formula()) return null;
      this.classes();
    }
    let failure: RenderFailure | null = null;
    try {
      const out = library.tex2svg(formula, { display: this.block });
      this.target.replaceChildren(out);
      if (hasTexError(out)) {
        this.classes("--error");
        failure = this.failure(out.textContent?.trim() || "TeX error");
      }
    } catch (error) {
      this.classes();
      this.showText(formula, true);
      failure = this.failure(error instanceof Error ? error.message : String(error));
    }
    this.placeFloat();
    return failure;
  }

  private commitSize(): void {
    if (this.dragSize === null) return;
    const pos = this.getPos();
    const fontSize = storedFontSize(this.dragSize);
    this.dragSize = null;
    if (pos !== undefined)
      this.view.dispatch(this.view.state.tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, fontSize }));
  }

  private showCaption(): void {
    if (!this.caption) return;
    const { showCaption, caption } = this.node.attrs as { showCaption: boolean; caption: string };
    this.caption.show(
      captionMode(showCaption, caption ?? "", this.selected),
      caption ?? "",
      translate("editor:math.captionPlaceholder"),
    );
  }

  private placeFloat(): void {
    this.float?.place(this.target.querySelector("svg"), this.selected);
  }

  openEditor(): void {
    this.editor.toggle(
      async (onClosed) =>
        (await import("./MathEditPanel")).openMathEditPanel({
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
    this.dom.classList.add(this.prefix + "--selected");
    editTarget = this;
    this.showCaption();
    this.placeFloat();
  }

  deselectNode(): void {
    this.selected = false;
    this.dom.classList.remove(this.prefix + "--selected");
    if (editTarget === this) editTarget = null;
    this.showCaption();
    this.placeFloat();
  }

  update(node: Node): boolean {
    if (node.type !== this.node.type) return false;
    this.node = node;
    this.showCaption();
    if (this.rendered) this.render();
    else this.showText(this.formula() || this.emptyText(), false);
    return true;
  }

  stopEvent(event: Event): boolean {
    return this.caption !== null && event.target === this.caption.input;
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.destroyed = true;
    this.cancelLazy?.();
    this.untrack();
    this.float?.destroy();
    this.editor.close();
    if (editTarget === this) editTarget = null;
  }
}
