// Keeps the drawn window of a long document around what the user sees. On
// every scroll and resize the block at the top of the view is found (by its
// box when it is drawn, else by the remembered heights below the spacer it
// lies in); when the view nears the window's edge the window moves there:
// the drawn blocks' heights are remembered, the window's decorations are
// rebuilt in one transaction, and the scroll position is corrected so that
// block stays where it stood (estimated heights give way to real ones).
import type { Node } from "prosemirror-model";
import { Plugin, type EditorState } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { timeStage } from "../../diagnostics/stages";
import { scrollContainerOf } from "../blocks/blockHandle";
import { PLACEHOLDER_ATTR, placeRooms, ROOM_ATTR } from "./blockViews";
import { BlockHeights } from "./heights";
import {
  applyWindow,
  blockAround,
  initialWindow,
  shownBuild,
  shownDecorations,
  windowKey,
  windowShown,
  type WindowMeta,
  type WindowState,
} from "./windowState";

/** Blocks are drawn this many view heights above and below the view. */
const MARGIN_VIEWS = 1.5;
/** The window moves when the view comes nearer than this to its edge. */
const REFRESH_VIEWS = 0.5;

/** The element that scrolls the editor, the page's own when no element does. */
function scrollerOf(element: Element): HTMLElement {
  return scrollContainerOf(element) ?? ((document.scrollingElement ?? document.documentElement) as HTMLElement);
}

function viewportOf(container: HTMLElement): { top: number; bottom: number } {
  if (container === document.scrollingElement || container === document.documentElement)
    return { top: 0, bottom: window.innerHeight };
  const rect = container.getBoundingClientRect();
  return { top: Math.max(rect.top, 0), bottom: Math.min(rect.bottom, window.innerHeight) };
}

/** An element the view drew, with the view's record of what it draws. */
type ViewElement = Element & { pmViewDesc?: { node?: Node | null } };

interface Block {
  index: number;
  pos: number;
  node: Node;
}

/** The element after `dom` that takes room (hidden blocks take none, but for the first of each run). */
function nextShown(dom: Element): Element | null {
  let next = dom.nextElementSibling;
  while (next && next.hasAttribute(PLACEHOLDER_ATTR) && !next.hasAttribute(ROOM_ATTR)) next = next.nextElementSibling;
  return next;
}

class WindowView {
  /** The element that scrolls the editor: found at the first need (see `scroller`). */
  private container: HTMLElement | null = null;
  private calibrated = false;
  private frame = 0;
  private moving = false;
  /** The drawing of the window whose runs' rooms the placeholders hold. */
  private roomsOf: number;
  /** The whole document is drawn on purpose, until its undoing. */
  private holding = false;
  // Scroll events do not bubble: one listener in the capture phase hears
  // whichever element (or the page) scrolls the editor.
  private readonly onScroll = (event: Event) => {
    const target = event.target;
    if (target === document) this.container = (document.scrollingElement ?? document.documentElement) as HTMLElement;
    else if (target instanceof HTMLElement && target.contains(this.view.dom)) this.container = target;
    else return;
    this.follow();
  };
  private readonly resize = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => this.follow());

  constructor(
    private readonly view: EditorView,
    private readonly heights: BlockHeights,
  ) {
    document.addEventListener("scroll", this.onScroll, { capture: true, passive: true });
    this.resize?.observe(view.dom);
    const window = windowKey.getState(view.state);
    this.roomsOf = window?.build ?? 0;
    if (window) placeRooms(view, window.runs);
    windowShown(view);
    this.later();
  }

  /**
   * The scrolling element, found (and the heights calibrated to the editing
   * area) at the first need, in the first frame at the latest: not while the
   * view is made, where reading the layout would force one of the whole
   * document in the middle of its load.
   */
  private scroller(): HTMLElement {
    if (!this.calibrated) {
      this.calibrated = true;
      this.heights.calibrate(this.view.dom as HTMLElement);
    }
    return (this.container ??= scrollerOf(this.view.dom));
  }

  update(view: EditorView, previous: EditorState): void {
    windowShown(view);
    const now = windowKey.getState(view.state);
    const before = windowKey.getState(previous);
    if (now && now.build !== this.roomsOf) {
      this.roomsOf = now.build;
      placeRooms(view, now.runs);
    }
    if (!now?.active) return;
    if (now.born !== before?.born || !before.active || view.state.doc.childCount !== previous.doc.childCount)
      this.later();
  }

  /** Brings the window to a position before the view scrolls there, so the target is drawn. */
  reveal(pos: number): boolean {
    const state = windowKey.getState(this.view.state);
    if (!state?.active) return false;
    const { from, to } = blockAround(this.view.state.doc, pos);
    if (from >= state.from && to <= state.to) return false;
    this.move(this.around(from, to), null);
    return true;
  }

  /** Draws every block (for a copy made from what the editor shows); answers the undoing. */
  drawAll(): () => void {
    const state = windowKey.getState(this.view.state);
    if (!state?.active) return () => {};
    const { top } = viewportOf(this.scroller());
    const anchor = () => this.blockAt(windowKey.getState(this.view.state)!, top);
    this.move({ from: 0, to: this.view.state.doc.content.size }, anchor());
    this.holding = true;
    return () => {
      this.holding = false;
      if (this.view.isDestroyed) return;
      const at = anchor();
      if (!at) return;
      const { to } = blockAround(this.view.state.doc, at.pos);
      this.move(this.around(at.pos, to), at);
    };
  }

  private later(): void {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.follow();
    });
  }

  private blocks(from: number, to: number): Block[] {
    const out: Block[] = [];
    const { doc } = this.view.state;
    const first = doc.resolve(Math.min(from, doc.content.size)).index(0);
    for (let index = first, pos = from; index < doc.childCount && pos < to; index++) {
      const node = doc.child(index);
      out.push({ index, pos, node });
      pos += node.nodeSize;
    }
    return out;
  }

  private drawn(pos: number): HTMLElement | null {
    const dom = this.view.nodeDOM(pos);
    return dom instanceof HTMLElement && !dom.hasAttribute(PLACEHOLDER_ATTR) ? dom : null;
  }

  /**
   * The drawn element of each of a range of consecutive top-level blocks
   * (null for a hidden one). The view looks a position up by walking the
   * top level from its start; the elements follow the blocks' order, so
   * after the first each is the next element that draws a block (one
   * between them that draws none, a widget, is passed over), looked up
   * anew only when that is not its block.
   */
  private drawnAll(blocks: readonly Block[]): (HTMLElement | null)[] {
    let next: Element | null = null;
    return blocks.map((block) => {
      let dom = next;
      while (dom && !(dom as ViewElement).pmViewDesc?.node) dom = dom.nextElementSibling;
      if (!dom || (dom as ViewElement).pmViewDesc?.node !== block.node) {
        const found = this.view.nodeDOM(block.pos);
        dom = found instanceof Element ? found : null;
      }
      next = dom?.nextElementSibling ?? null;
      return dom instanceof HTMLElement && !dom.hasAttribute(PLACEHOLDER_ATTR) ? dom : null;
    });
  }

  /** The drawn blocks' room (to the next box that takes room), remembered before the window moves over them. */
  private measure(state: WindowState): void {
    const blocks = this.blocks(state.from, state.to);
    const doms = this.drawnAll(blocks);
    for (const [i, { node }] of blocks.entries()) {
      const dom = doms[i];
      if (!dom) continue;
      const rect = dom.getBoundingClientRect();
      const next = nextShown(dom);
      const room = next ? next.getBoundingClientRect().top - rect.top : rect.height;
      this.heights.remember(node, room);
    }
  }

  /** A window reaching about a margin of view heights on either side of a block range. */
  private around(from: number, to: number): WindowMeta {
    const { doc } = this.view.state;
    const span = (window.innerHeight || 800) * (MARGIN_VIEWS + 1);
    let index = doc.resolve(from).index(0);
    let start = from;
    for (let room = span; room > 0 && index > 0;) {
      const node = doc.child(--index);
      start -= node.nodeSize;
      room -= this.heights.heightOf(node);
    }
    index = doc.resolve(to).index(0);
    let end = to;
    for (let room = span; room > 0 && index < doc.childCount; index++) {
      const node = doc.child(index);
      end += node.nodeSize;
      room -= this.heights.heightOf(node);
    }
    return { from: start, to: end };
  }

  /**
   * The block at height `y` of the view and where its top stands: found
   * among the drawn blocks of the window, or counted by remembered heights
   * from the window's first or last drawn block.
   */
  private blockAt(state: WindowState, y: number): { pos: number; top: number } | null {
    const blocks = this.blocks(state.from, state.to);
    const doms = this.drawnAll(blocks);
    const inWindow = blocks
      .map((block, i) => ({ block, dom: doms[i] }))
      .filter((b): b is { block: Block; dom: HTMLElement } => b.dom !== null);
    if (!inWindow.length) return null;
    const { doc } = this.view.state;
    const firstTop = inWindow[0].dom.getBoundingClientRect().top;
    if (y < firstTop) {
      let top = firstTop;
      let pos = inWindow[0].block.pos;
      for (let index = inWindow[0].block.index; index > 0 && top > y;) {
        const node = doc.child(--index);
        top -= this.heights.heightOf(node);
        pos -= node.nodeSize;
      }
      return { pos, top };
    }
    let lo = 0;
    let hi = inWindow.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (inWindow[mid].dom.getBoundingClientRect().top <= y) lo = mid;
      else hi = mid - 1;
    }
    const last = inWindow[lo];
    const rect = last.dom.getBoundingClientRect();
    const next = nextShown(last.dom);
    let top = rect.top;
    let bottom = next ? next.getBoundingClientRect().top : rect.bottom;
    let pos = last.block.pos;
    if (lo < inWindow.length - 1 || y < bottom) return { pos, top };
    // Below the window's last drawn block: count on through the hidden ones.
    for (let index = last.block.index + 1; index < doc.childCount && bottom <= y; index++) {
      pos += doc.child(index - 1).nodeSize;
      top = bottom;
      bottom += this.heights.heightOf(doc.child(index));
    }
    return { pos, top };
  }

  private follow(): void {
    const state = windowKey.getState(this.view.state);
    if (!state?.active || this.moving || this.holding || this.view.isDestroyed || !this.view.dom.isConnected) return;
    // Timed for the benchmarks: what a scroll costs the page beside the engine's own work.
    timeStage("window.follow", () => this.followIn(state));
  }

  private followIn(state: WindowState): void {
    const scroller = this.scroller();
    if (scroller.scrollHeight <= scroller.clientHeight) this.container = scrollerOf(this.view.dom);
    const { top, bottom } = viewportOf(this.container!);
    const height = bottom - top;
    if (height <= 0) return;
    const edges = this.blocks(state.from, state.to);
    const firstDom = edges.length ? this.drawn(edges[0].pos) : null;
    const lastDom = edges.length ? this.drawn(edges[edges.length - 1].pos) : null;
    const { doc } = this.view.state;
    const covered =
      firstDom &&
      lastDom &&
      (state.from <= 0 || firstDom.getBoundingClientRect().top <= top - height * REFRESH_VIEWS) &&
      (state.to >= doc.content.size || lastDom.getBoundingClientRect().bottom >= bottom + height * REFRESH_VIEWS);
    if (covered) return;
    const at = this.blockAt(state, top);
    if (!at) return;
    const { to } = blockAround(doc, at.pos);
    this.move(this.around(at.pos, to), at);
  }

  /** Moves the window; `anchor` is a block whose top is held where it stood. */
  private move(meta: WindowMeta, anchor: { pos: number; top: number } | null): void {
    const state = windowKey.getState(this.view.state);
    if (!state) return;
    this.moving = true;
    try {
      this.measure(state);
      // A selection the engine moved itself and the view has not read yet (a
      // Ctrl+End, whose scroll brought this move about) is read first: the
      // update would otherwise put the view's old selection back over it.
      (this.view as unknown as { domObserver?: { flush?(): void } }).domObserver?.flush?.();
      this.view.dispatch(this.view.state.tr.setMeta(windowKey, meta).setMeta("addToHistory", false));
      const dom = anchor && this.drawn(anchor.pos);
      if (anchor && dom) {
        const shift = dom.getBoundingClientRect().top - anchor.top;
        if (Math.abs(shift) >= 1) this.scroller().scrollTop += shift;
      }
    } finally {
      this.moving = false;
    }
  }

  destroy(): void {
    document.removeEventListener("scroll", this.onScroll, { capture: true });
    this.resize?.disconnect();
    if (this.frame) cancelAnimationFrame(this.frame);
  }
}

const views = new WeakMap<EditorView, WindowView>();

/**
 * Draws the window of the block at `pos` now, ahead of scrolling to it;
 * true when it was not drawn before (a jump, which should not be animated:
 * the window follows a smooth scroll's every step and would cut it short).
 */
export function revealBlock(view: EditorView, pos: number): boolean {
  return views.get(view)?.reveal(pos) ?? false;
}

/**
 * Draws every block of a windowed document, for work that reads the
 * editor's rendering of all of it; the answer puts the window back.
 */
export function drawWholeDocument(view: EditorView): () => void {
  return views.get(view)?.drawAll() ?? (() => {});
}

export function blockWindowPlugin(heights: BlockHeights): Plugin<WindowState> {
  let shownIn: EditorView | null = null;
  return new Plugin<WindowState>({
    key: windowKey,
    state: {
      init: (_config, state) => initialWindow(state, heights),
      apply: (tr, value, _old, state) =>
        applyWindow(tr, value, state, heights, (build) => shownIn !== null && shownBuild(shownIn) === build),
    },
    props: {
      decorations: (state) => shownDecorations(state, shownIn),
    },
    view: (view) => {
      shownIn = view;
      const made = new WindowView(view, heights);
      views.set(view, made);
      return made;
    },
  });
}

export { BlockHeights };
