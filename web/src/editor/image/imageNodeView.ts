// The editor's view of one image: the picture (local bytes loaded through the
// shared object-URL cache), a placeholder while it loads or when it cannot,
// a retry, resize handles while it is selected, and for block images a link
// around it and an alt caption that can be edited in place. The state box
// and the handles float on the document body above the editor.
import type { Node } from "prosemirror-model";
import { NodeSelection, TextSelection } from "prosemirror-state";
import type { EditorView, NodeView } from "prosemirror-view";
import { pageMessage } from "../../base/pageMessage";
import { translate } from "../../i18n";
import { safeUrl } from "../../markdown";
import { currentDocumentFolder } from "../../images/documentFolder";
import { displaySourceOf, type DisplaySource } from "../../images/displaySource";
import { imageStorage, imageUrls } from "../../images/wiring";
import { parseSize, resizeLimit, storedDragSize } from "./sizes";

const PENDING_TEXT_DELAY_MS = 180;
const HANDLE_CORNERS = ["tl", "tr", "bl", "br"] as const;

type LoadState = "pending" | "error" | "idle";

// The floats that show (a loading or failed image's state box, a selected
// image's handles) follow the editor's layout, one frame per burst of
// changes. Only those floats are placed, and only while their image is near
// the view: an idle image has nothing floating, and the layout is read for
// none of them, however many images the document holds.
const floats = new Set<() => void>();
let framePending = false;

/** Asks the showing image floats to follow the layout at the next animation frame. */
export function scheduleFloatLayout(): void {
  if (framePending || floats.size === 0) return;
  framePending = true;
  const run = () => {
    framePending = false;
    for (const place of [...floats]) place();
  };
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(run);
  else setTimeout(run, 16);
}

// Which images are near the view (within a screen of it): a float of an image
// far away is hidden and not placed until its image comes near.
const NEAR_MARGIN = "100% 0px";
const nearness = new Map<Element, (near: boolean) => void>();
let nearObserver: IntersectionObserver | null = null;

function watchNearness(el: Element, onChange: (near: boolean) => void): void {
  if (typeof IntersectionObserver !== "function") {
    onChange(true);
    return;
  }
  nearObserver ??= new IntersectionObserver(
    (entries) => {
      for (const entry of entries) nearness.get(entry.target)?.(entry.isIntersecting);
    },
    { rootMargin: NEAR_MARGIN },
  );
  nearness.set(el, onChange);
  nearObserver.observe(el);
}

function unwatchNearness(el: Element): void {
  if (!nearness.delete(el)) return;
  nearObserver?.unobserve(el);
  if (nearness.size === 0) {
    nearObserver?.disconnect();
    nearObserver = null;
  }
}

function degradedMessage(source: Extract<DisplaySource, { kind: "degraded" }>): string {
  if (source.reason === "unresolvable") return translate("editor:image.desktopOnly");
  if (source.reason === "network") return translate("editor:image.network");
  return translate("editor:image.invalid");
}

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className?: string): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  if (className) el.className = className;
  return el;
}

export class ImageNodeView implements NodeView {
  dom: HTMLElement;
  private node: Node;
  private readonly view: EditorView;
  private readonly getPos: () => number | undefined;
  private readonly block: boolean;
  private readonly img: HTMLImageElement;
  private link: HTMLAnchorElement | null = null;
  private altDisplay: HTMLElement | null = null;
  private altInput: HTMLInputElement | null = null;
  private readonly float: HTMLDivElement;
  private readonly stateBox: HTMLDivElement;
  private readonly stateText: HTMLSpanElement;
  private readonly retry: HTMLButtonElement;
  private readonly handles: HTMLElement[] = [];
  private state: LoadState = "idle";
  private loads = 0;
  private held: string | null = null;
  private natural: { width: number; height: number } | null = null;
  /** The picture's width and height as the node sets them, for when it is not a placeholder. */
  private size = { width: "", height: "" };
  private selected = false;
  private pendingTimer: ReturnType<typeof setTimeout> | null = null;
  private draggedPx: number | null = null;
  /** Whether the image is near the view; until the first report it counts as near. */
  private near = true;
  /** What the float shows now, so that only changes are written. */
  private shown = { float: false, handles: false, left: "", top: "", width: "", height: "" };
  private readonly place = () => this.placeFloat();
  private readonly onWindowResize = () => {
    this.placeFloat();
    this.refitDraggedWidth();
  };

  constructor(node: Node, view: EditorView, getPos: () => number | undefined) {
    this.node = node;
    this.view = view;
    this.getPos = getPos;
    this.block = node.type.name === "blockImage";
    this.img = element("img", "image-plugin-img");
    this.img.draggable = false;
    this.dom = element(this.block ? "section" : "span");
    this.dom.setAttribute("data-editor", this.block ? "img-block" : "img-inline");
    if (this.block) this.dom.setAttribute("data-block-image", "true");
    this.dom.appendChild(this.img);
    if (this.block) this.buildCaption();

    this.float = element("div", "image-plugin-float");
    this.float.setAttribute("data-editor-chrome", "true");
    this.stateBox = element("div", "image-plugin-state");
    this.stateText = element("span", "image-plugin-state__text");
    this.retry = element("button", "image-plugin-retry-btn");
    this.retry.type = "button";
    this.retry.textContent = translate("common:retry");
    this.retry.addEventListener("mousedown", (e) => e.preventDefault());
    this.retry.addEventListener("click", () => this.load());
    this.stateBox.append(this.stateText, this.retry);
    this.float.appendChild(this.stateBox);
    for (const corner of HANDLE_CORNERS) {
      const handle = element("div", `image-resize-handle image-resize-handle--${corner}`);
      handle.addEventListener("pointerdown", (e) => this.startResize(e, corner));
      this.handles.push(handle);
      this.float.appendChild(handle);
    }
    this.float.hidden = true;
    for (const handle of this.handles) handle.hidden = true;
    document.body.appendChild(this.float);

    this.img.addEventListener("load", () => this.onLoaded(this.loads));
    this.img.addEventListener("error", () => this.onFailed(this.loads));
    this.dom.addEventListener("mousedown", (e) => this.onPress(e));
    this.dom.addEventListener("click", (e) => e.preventDefault());
    this.dom.addEventListener("dblclick", () => {
      this.selectSelf();
      this.view.focus();
    });
    watchNearness(this.img, (near) => {
      this.near = near;
      this.placeFloat();
    });
    window.addEventListener("resize", this.onWindowResize);
    this.render();
    this.load();
  }

  // ---------------------------------------------------------------- DOM

  private buildCaption(): void {
    this.altDisplay = element("section", "alt-display");
    this.altDisplay.addEventListener("mousedown", (e) => {
      if (this.node.attrs.showAlt === false) return;
      e.preventDefault();
      e.stopPropagation();
      this.openAltInput();
    });
    this.altInput = element("input", "alt-input");
    this.altInput.type = "text";
    this.altInput.setAttribute("data-editor-chrome", "true");
    this.altInput.hidden = true;
    this.altInput.addEventListener("keydown", (e) => {
      e.stopPropagation();
      if (e.key === "Enter") {
        e.preventDefault();
        this.commitAlt();
      } else if (e.key === "Escape") {
        e.preventDefault();
        this.closeAltInput();
      }
    });
    this.altInput.addEventListener("blur", () => {
      if (!this.altInput!.hidden) this.commitAlt();
    });
    this.dom.append(this.altDisplay, this.altInput);
  }

  private aloneInParagraph(): boolean {
    const pos = this.getPos();
    if (pos === undefined) return false;
    const parent = this.view.state.doc.resolve(pos).parent;
    return parent.type.name === "paragraph" && parent.childCount === 1;
  }

  private render(): void {
    const attrs = this.node.attrs;
    this.dom.classList.toggle("image-mode-block", this.block || this.aloneInParagraph());
    this.dom.classList.toggle("image-mode-inline", !this.block && !this.aloneInParagraph());
    this.img.alt = attrs.alt ?? "";
    const src = String(attrs.src ?? "");
    const internal = /^(?:idb|data|blob):/i.test(src.trim());
    if (src && !internal) this.img.title = src.split("#")[0]!;
    else this.img.removeAttribute("title");
    if (attrs.title) this.img.title = attrs.title;
    const width = parseSize(attrs.width) ? attrs.width : null;
    const height = parseSize(attrs.height) ? attrs.height : null;
    this.size = { width: width ?? "", height: width ? (height ?? "auto") : (height ?? "") };
    this.img.style.maxWidth = width ? "100%" : "";
    this.renderPlaceholder();
    if (this.block) {
      const href = attrs.href ? safeUrl(attrs.href) : null;
      if (href && href !== "#") {
        if (!this.link) {
          this.link = element("a", "image-plugin-link");
          this.link.target = "_blank";
          this.link.rel = "noopener noreferrer";
          this.link.addEventListener("click", (e) => e.preventDefault());
          this.dom.insertBefore(this.link, this.img);
          this.link.appendChild(this.img);
        }
        this.link.href = href;
        if (attrs.linkTitle) this.link.title = attrs.linkTitle;
        else this.link.removeAttribute("title");
      } else if (this.link) {
        this.dom.insertBefore(this.img, this.link);
        this.link.remove();
        this.link = null;
      }
      const alt = String(attrs.alt ?? "");
      this.altDisplay!.textContent = alt;
      this.altDisplay!.hidden = !alt || attrs.showAlt === false;
    }
  }

  private renderPlaceholder(): void {
    const placeholder = this.state !== "idle";
    this.img.toggleAttribute("data-editor-placeholder", placeholder);
    const s = this.img.style;
    if (!placeholder) {
      s.display = s.minWidth = s.minHeight = s.overflow = "";
      s.width = this.size.width;
      s.height = this.size.height;
      return;
    }
    // The placeholder has the same box while the image loads and once it has
    // failed: a failed image has the broken picture's proportions, so a side
    // left to the engine would take them when the load fails and move what
    // follows. Its height is the image's own in pixels, else the placeholder's.
    // An image among words (a badge in a line of them) that has no size of
    // its own holds a small place in the line, not a large box.
    const { width, height } = this.node.attrs;
    const sized = Boolean(parseSize(width) || parseSize(height));
    const inLine = !this.block && !this.aloneInParagraph();
    const ownHeight = parseSize(height)?.unit === "px" ? String(height) : null;
    s.display = this.block ? "block" : "inline-block";
    s.minWidth = this.block && !width ? "200px" : inLine && !sized ? "1.6em" : "";
    s.minHeight = this.block ? "120px" : inLine ? (sized ? "" : "1.2em") : "80px";
    s.width = this.size.width || (this.block ? "200px" : inLine ? "1.6em" : "120px");
    s.height = ownHeight ?? (this.block ? "120px" : inLine ? "1.2em" : "80px");
    s.overflow = "hidden";
  }

  private setState(state: LoadState, text = ""): void {
    this.state = state;
    if (this.pendingTimer !== null) clearTimeout(this.pendingTimer);
    this.pendingTimer = null;
    this.stateBox.setAttribute("data-state", state === "idle" ? "pending" : state);
    this.stateBox.hidden = state === "idle";
    this.retry.hidden = state !== "error";
    this.stateText.textContent = state === "pending" ? "" : text;
    if (state === "pending") {
      this.pendingTimer = setTimeout(() => {
        if (this.state === "pending") this.stateText.textContent = translate("common:loading");
      }, PENDING_TEXT_DELAY_MS);
    }
    this.renderPlaceholder();
    this.placeFloat();
  }

  // ---------------------------------------------------------------- loading

  private releaseHeld(): void {
    if (this.held !== null) imageUrls.release(this.held);
    this.held = null;
  }

  /** Loads the node's source anew; results of an earlier load are dropped. */
  load(): void {
    const id = ++this.loads;
    this.releaseHeld();
    this.natural = null;
    const source = displaySourceOf(this.node.attrs.src, currentDocumentFolder());
    if (source.kind === "degraded") {
      this.img.removeAttribute("src");
      this.setState("error", degradedMessage(source));
      return;
    }
    this.setState("pending");
    if (source.kind === "direct") {
      this.img.src = safeUrl(source.url);
      return;
    }
    const key = source.key;
    void imageUrls
      .acquire(key, () => imageStorage.read(key))
      .then((url) => {
        if (id !== this.loads) {
          imageUrls.release(key);
          return;
        }
        this.held = key;
        if (!url) {
          this.img.removeAttribute("src");
          this.setState("error", translate("editor:image.loadFailedAt", { target: key }));
          return;
        }
        this.img.src = url;
      });
  }

  private onLoaded(id: number): void {
    const decoded =
      typeof this.img.decode === "function" ? this.img.decode().catch(() => undefined) : Promise.resolve();
    void decoded.then(() => {
      if (id !== this.loads) return;
      this.natural = { width: this.img.naturalWidth, height: this.img.naturalHeight };
      this.setState("idle");
    });
  }

  private onFailed(id: number): void {
    if (id !== this.loads || !this.img.getAttribute("src")) return;
    this.setState("error", translate("editor:image.loadFailed"));
  }

  // ---------------------------------------------------------------- selection and clicks

  private selectSelf(): void {
    const pos = this.getPos();
    if (pos === undefined) return;
    this.view.dispatch(this.view.state.tr.setSelection(NodeSelection.create(this.view.state.doc, pos)));
  }

  private onPress(e: MouseEvent): void {
    if (e.button !== 0 || (e.target instanceof HTMLElement && e.target.closest(".alt-display, .alt-input"))) return;
    const linked = this.block ? Boolean(this.node.attrs.href) : this.node.marks.some((m) => m.type.name === "link");
    if (this.block || linked) {
      e.preventDefault();
      this.selectSelf();
    }
  }

  selectNode(): void {
    this.selected = true;
    this.dom.classList.add("ProseMirror-selectednode");
    this.float.classList.add("image-plugin-selected");
    this.placeFloat();
  }

  deselectNode(): void {
    this.selected = false;
    this.dom.classList.remove("ProseMirror-selectednode");
    this.float.classList.remove("image-plugin-selected");
    this.placeFloat();
  }

  // ---------------------------------------------------------------- alt caption

  private openAltInput(): void {
    const pos = this.getPos();
    if (pos === undefined || !this.altInput) return;
    const after = pos + this.node.nodeSize;
    const tr = this.view.state.tr.setSelection(
      TextSelection.near(this.view.state.doc.resolve(Math.min(after, this.view.state.doc.content.size))),
    );
    this.view.dispatch(tr);
    this.altInput.value = String(this.node.attrs.alt ?? "");
    this.altInput.hidden = false;
    this.altDisplay!.hidden = true;
    this.altInput.focus();
    this.altInput.select();
  }

  private closeAltInput(): void {
    if (!this.altInput) return;
    this.altInput.hidden = true;
    this.render();
  }

  private commitAlt(): void {
    const text = this.altInput!.value.trim();
    this.closeAltInput();
    if (!text) {
      pageMessage.warning(translate("editor:image.altEmpty"));
      return;
    }
    this.setAttrs({ alt: text });
  }

  private setAttrs(attrs: Record<string, unknown>): void {
    const pos = this.getPos();
    if (pos === undefined) return;
    this.view.dispatch(
      this.view.state.tr.setNodeMarkup(pos, undefined, { ...this.node.attrs, ...attrs }, this.node.marks),
    );
  }

  // ---------------------------------------------------------------- resizing

  private editorContentWidth(): number | null {
    const el = this.view.dom as HTMLElement;
    const width = el.clientWidth;
    if (!width) return null;
    const style = getComputedStyle(el);
    return width - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
  }

  private startResize(e: PointerEvent, corner: (typeof HANDLE_CORNERS)[number]): void {
    if (!this.natural || e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    const rect = this.img.getBoundingClientRect();
    const startWidth = rect.width || this.natural.width || 200;
    const startHeight = rect.height || this.natural.height || 200;
    const limit = resizeLimit(this.editorContentWidth());
    const sign = corner === "tl" || corner === "bl" ? -1 : 1;
    const vertical = corner === "tl" || corner === "tr" ? -1 : 1;
    const startX = e.clientX;
    const startY = e.clientY;
    let width = startWidth;
    let height = startHeight;
    let withHeight = false;
    const move = (ev: PointerEvent) => {
      withHeight = ev.shiftKey;
      width = Math.min(limit, Math.max(5, startWidth + sign * (ev.clientX - startX)));
      this.img.style.width = `${Math.round(width)}px`;
      if (withHeight) {
        height = Math.min(2000, Math.max(5, startHeight + vertical * (ev.clientY - startY)));
        this.img.style.height = `${Math.round(height)}px`;
      } else this.img.style.height = "auto";
      this.placeFloat();
    };
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      const container = (this.dom.parentElement?.clientWidth || this.editorContentWidth()) ?? 0;
      const stored = storedDragSize(this.block ? "block" : "inline", { width, height, withHeight }, limit, container);
      this.draggedPx = this.block ? width : null;
      this.setAttrs({ width: stored.width, height: stored.height });
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  }

  /** After a drag, a block image keeps the dragged pixel width as the window changes size. */
  private refitDraggedWidth(): void {
    if (this.draggedPx === null || !this.block) return;
    const container = this.dom.parentElement?.clientWidth || 0;
    if (!container) return;
    const limit = resizeLimit(this.editorContentWidth());
    const stored = storedDragSize("block", { width: this.draggedPx, height: 0, withHeight: false }, limit, container);
    if (stored.width !== this.node.attrs.width) this.setAttrs({ width: stored.width });
  }

  // ---------------------------------------------------------------- float

  private placeFloat(): void {
    const handles = this.selected && this.natural !== null;
    const active = (this.state !== "idle" || handles) && this.dom.isConnected;
    if (active) floats.add(this.place);
    else floats.delete(this.place);
    const visible = active && this.near;
    const shown = this.shown;
    if (shown.float !== visible) this.float.hidden = !(shown.float = visible);
    if (shown.handles !== handles) {
      shown.handles = handles;
      for (const handle of this.handles) handle.hidden = !handles;
    }
    if (!visible) return;
    const rect = this.img.getBoundingClientRect();
    const style = this.float.style;
    const set = (key: "left" | "top" | "width" | "height", value: number) => {
      const text = `${value}px`;
      if (shown[key] !== text) style[key] = shown[key] = text;
    };
    set("left", rect.left);
    set("top", rect.top);
    set("width", rect.width);
    set("height", rect.height);
  }

  // ---------------------------------------------------------------- ProseMirror

  update(node: Node): boolean {
    if (node.type !== this.node.type) return false;
    const reload = node.attrs.src !== this.node.attrs.src;
    this.node = node;
    this.render();
    if (reload) this.load();
    else this.placeFloat();
    return true;
  }

  stopEvent(event: Event): boolean {
    const target = event.target;
    return (
      target instanceof HTMLElement &&
      (target.classList.contains("alt-input") || target.closest(".alt-display") !== null)
    );
  }

  ignoreMutation(): boolean {
    return true;
  }

  destroy(): void {
    this.loads++;
    this.releaseHeld();
    if (this.pendingTimer !== null) clearTimeout(this.pendingTimer);
    floats.delete(this.place);
    unwatchNearness(this.img);
    window.removeEventListener("resize", this.onWindowResize);
    this.float.remove();
  }
}
