// The link tooltip's behaviour: hovering a link (or a bare address) previews
// it, the link command and the preview's edit button edit it, and applying
// or removing it changes the link mark over the whole run. The overlay
// (LinkTooltip.tsx) draws the state kept here; Ctrl/Cmd+click opens links.
import { keymap } from "prosemirror-keymap";
import type { Mark } from "prosemirror-model";
import { Plugin, PluginKey, type EditorState } from "prosemirror-state";
import type { EditorView } from "prosemirror-view";
import { createObservable, type Observable } from "../../base/observable";
import { baseMarks, type EditorPlugin } from "../../markdown";
import { setLinkTooltipOpener } from "../commands";
import { bareAddressAt } from "./autolink";
import { normaliseTypedLink, safeLinkHref } from "../../documents/linkTarget";
import { openLink } from "./openLink";

export interface LinkTooltipState {
  mode: "preview" | "edit";
  from: number;
  to: number;
  href: string;
  text: string;
  isNew: boolean;
  isAutolink: boolean;
}

const HOVER_INTERVAL_MS = 16;
const SHOW_DELAY_MS = 150;
const HIDE_DELAY_MS = 200;

let defaultLinkText = () => "链接";

/** The text a new link gets over an empty range. */
export function setLinkTooltipDefaultText(text: () => string): void {
  defaultLinkText = text;
}

// ---------------------------------------------------------------- finding links

export interface LinkRun {
  from: number;
  to: number;
  href: string;
  text: string;
  mark: Mark | null;
}

/** The run of adjacent text carrying a link of the same href around a position, or null. */
export function linkRunAt(state: EditorState, pos: number): LinkRun | null {
  const link = state.schema.marks.link;
  if (!link) return null;
  const $pos = state.doc.resolve(pos);
  const block = $pos.parent;
  if (!block.isTextblock) return null;
  const start = $pos.start();
  const pieces: Array<{ from: number; to: number; href: string | null; mark: Mark | null }> = [];
  block.forEach((child, offset) => {
    const mark = child.isText ? (link.isInSet(child.marks) ?? null) : null;
    pieces.push({
      from: start + offset,
      to: start + offset + child.nodeSize,
      href: mark ? String(mark.attrs.href) : null,
      mark,
    });
  });
  const at = pieces.findIndex((p) => p.href !== null && pos >= p.from && pos <= p.to && (pos < p.to || p.from < pos));
  if (at < 0) return null;
  const href = pieces[at]!.href!;
  let first = at;
  let last = at;
  while (first > 0 && pieces[first - 1]!.href === href) first--;
  while (last < pieces.length - 1 && pieces[last + 1]!.href === href) last++;
  const from = pieces[first]!.from;
  const to = pieces[last]!.to;
  return { from, to, href, text: state.doc.textBetween(from, to), mark: pieces[at]!.mark };
}

// ---------------------------------------------------------------- controller

export interface LinkTooltipController {
  store: Observable<LinkTooltipState | null>;
  /** Counts the view's updates, for the overlay to follow the link's place. */
  updates: Observable<number>;
  /** The address typed into the edit field so far. */
  setHref(href: string): void;
  /** Opens the tooltip in edit mode over a range. */
  open(from: number, to: number, href?: string, text?: string): void;
  close(): void;
  edit(): void;
  apply(typed: string): void;
  remove(): void;
  convertAutolink(): void;
  follow(): void;
  /** Whether the pointer is over the tooltip (keeps a preview up). */
  setPointerInside(inside: boolean): void;
}

const controllers = new WeakMap<EditorView, LinkTooltipController>();

export function linkTooltipOf(view: EditorView): LinkTooltipController | null {
  return controllers.get(view) ?? null;
}

/** Opens the link tooltip of a view in edit mode (the link command's opener). */
export function openLinkTooltip(view: EditorView, from: number, to: number, href?: string, text?: string): void {
  linkTooltipOf(view)?.open(from, to, href, text);
}

function footnoteAfter(state: EditorState, pos: number) {
  const node = state.doc.nodeAt(pos);
  return node && node.type.name === "footnoteRef" ? node : null;
}

function createController(
  view: EditorView,
): LinkTooltipController & { hover(event: MouseEvent): void; leave(event: MouseEvent): void; destroy(): void } {
  const store = createObservable<LinkTooltipState | null>(null);
  const updates = createObservable(0);
  let showTimer: ReturnType<typeof setTimeout> | null = null;
  let hideTimer: ReturnType<typeof setTimeout> | null = null;
  let lastHover = 0;
  let pointerInside = false;

  const clearTimers = () => {
    if (showTimer) clearTimeout(showTimer);
    if (hideTimer) clearTimeout(hideTimer);
    showTimer = hideTimer = null;
  };
  const scheduleHide = () => {
    if (showTimer) clearTimeout(showTimer);
    showTimer = null;
    if (hideTimer || store.get()?.mode !== "preview") return;
    hideTimer = setTimeout(() => {
      hideTimer = null;
      if (!pointerInside && store.get()?.mode === "preview") store.set(null);
    }, HIDE_DELAY_MS);
  };

  function previewAt(event: MouseEvent): LinkTooltipState | null {
    const found = view.posAtCoords({ left: event.clientX, top: event.clientY });
    if (!found) return null;
    const run = linkRunAt(view.state, found.pos);
    if (run)
      return {
        mode: "preview",
        from: run.from,
        to: run.to,
        href: run.href,
        text: run.text,
        isNew: false,
        isAutolink: false,
      };
    const bare = (event.target as Element | null)?.closest?.(".md-autolink")
      ? bareAddressAt(view.state, found.pos)
      : null;
    if (bare)
      return {
        mode: "preview",
        from: bare.from,
        to: bare.to,
        href: bare.href,
        text: bare.text,
        isNew: false,
        isAutolink: true,
      };
    return null;
  }

  const controller = {
    store,
    updates,
    setHref(href: string) {
      const s = store.get();
      if (s?.mode === "edit") store.set({ ...s, href });
    },
    open(from: number, to: number, href?: string, text?: string) {
      clearTimers();
      const rangeText = view.state.doc.textBetween(from, to);
      store.set({
        mode: "edit",
        from,
        to,
        href: href ?? "",
        text: text ?? (rangeText || defaultLinkText()),
        isNew: href === undefined,
        isAutolink: false,
      });
    },
    close() {
      clearTimers();
      store.set(null);
    },
    edit() {
      const s = store.get();
      if (s) store.set({ ...s, mode: "edit" });
    },
    apply(typed: string) {
      const s = store.get();
      const link = view.state.schema.marks.link;
      const href = normaliseTypedLink(typed);
      if (!s || !link || !href) return;
      const { state } = view;
      const tr = state.tr;
      if (s.isNew && s.from === s.to) {
        const text = s.text || defaultLinkText();
        tr.insertText(text, s.from);
        tr.addMark(s.from, s.from + text.length, link.create({ href }));
      } else if (s.isNew) {
        tr.addMark(s.from, s.to, link.create({ href }));
      } else {
        const old = linkRunAt(state, s.from + 1 <= s.to ? s.from + 1 : s.from)?.mark;
        tr.removeMark(s.from, s.to, link);
        tr.addMark(s.from, s.to, link.create({ ...(old?.attrs ?? {}), href }));
        const note = footnoteAfter(state, s.to);
        if (note)
          tr.setNodeMarkup(s.to, undefined, {
            ...note.attrs,
            content: `${state.doc.textBetween(s.from, s.to)}: ${href}`,
          });
      }
      view.dispatch(tr.scrollIntoView());
      controller.close();
      view.focus();
    },
    remove() {
      const s = store.get();
      const link = view.state.schema.marks.link;
      if (!s || !link) return;
      const { state } = view;
      const tr = state.tr.removeMark(s.from, s.to, link);
      const note = footnoteAfter(state, s.to);
      if (note) tr.delete(s.to, s.to + note.nodeSize);
      view.dispatch(tr);
      controller.close();
      view.focus();
    },
    convertAutolink() {
      const s = store.get();
      const link = view.state.schema.marks.link;
      if (!s || !s.isAutolink || !link) return;
      view.dispatch(view.state.tr.addMark(s.from, s.to, link.create({ href: s.href })));
      controller.close();
      view.focus();
    },
    follow() {
      const s = store.get();
      if (s?.href) void openLink(s.href);
    },
    setPointerInside(inside: boolean) {
      pointerInside = inside;
      if (inside && hideTimer) {
        clearTimeout(hideTimer);
        hideTimer = null;
      } else if (!inside) scheduleHide();
    },
    hover(event: MouseEvent) {
      if (store.get()?.mode === "edit") return;
      const now = Date.now();
      if (now - lastHover < HOVER_INTERVAL_MS) return;
      lastHover = now;
      const next = previewAt(event);
      const current = store.get();
      if (!next) {
        scheduleHide();
        return;
      }
      if (hideTimer) clearTimeout(hideTimer);
      hideTimer = null;
      if (current && current.from === next.from && current.to === next.to && current.href === next.href) return;
      if (showTimer) clearTimeout(showTimer);
      if (current) {
        store.set(next);
        return;
      }
      showTimer = setTimeout(() => {
        showTimer = null;
        if (store.get()?.mode !== "edit") store.set(next);
      }, SHOW_DELAY_MS);
    },
    leave(event: MouseEvent) {
      const into = event.relatedTarget as Element | null;
      if (into?.closest?.("[data-link-tooltip]")) return;
      scheduleHide();
    },
    destroy() {
      clearTimers();
      store.set(null);
    },
  };
  return controller;
}

// ---------------------------------------------------------------- plugins

const tooltipKey = new PluginKey("link-tooltip");

function linkTooltipPlugin(): Plugin {
  return new Plugin({
    key: tooltipKey,
    view(view) {
      const controller = createController(view);
      controllers.set(view, controller);
      setLinkTooltipOpener(openLinkTooltip);
      const onMove = (e: MouseEvent) => controller.hover(e);
      const onLeave = (e: MouseEvent) => controller.leave(e);
      view.dom.addEventListener("mousemove", onMove);
      view.dom.addEventListener("mouseleave", onLeave);
      return {
        update(view, previous) {
          // A changed document moves or removes the link under a preview.
          const s = controller.store.get();
          if (s && s.mode === "preview" && view.state.doc !== previous.doc) controller.close();
          else if (s) controller.updates.set((n) => n + 1);
        },
        destroy() {
          view.dom.removeEventListener("mousemove", onMove);
          view.dom.removeEventListener("mouseleave", onLeave);
          controller.destroy();
          controllers.delete(view);
        },
      };
    },
  });
}

/** The link under a click: the mark at the position, else the element's href or data-href. */
function clickedReference(view: EditorView, pos: number, event: MouseEvent): string | null {
  const run = linkRunAt(view.state, pos);
  if (run) return run.href;
  const element = (event.target as Element | null)?.closest?.("a[href], [data-href]");
  if (!element || !view.dom.contains(element)) return null;
  return element.getAttribute("href") ?? element.getAttribute("data-href");
}

/** Links open only with Ctrl or Cmd held, in an editable view. */
function linkClickPlugin(): Plugin {
  return new Plugin({
    key: new PluginKey("link-click"),
    props: {
      handleClick(view, pos, event) {
        if (!(event.ctrlKey || event.metaKey) || !view.editable) return false;
        const reference = clickedReference(view, pos, event);
        if (reference === null) return false;
        event.preventDefault();
        void openLink(reference);
        return true;
      },
    },
  });
}

/** Enter typed in the editor applies a new link over a range while its tooltip is open. */
function applyKey(): Plugin {
  return keymap({
    Enter: (_state, _dispatch, view) => {
      const controller = view ? linkTooltipOf(view) : null;
      const s = controller?.store.get();
      if (!controller || !s || s.mode !== "edit" || !s.isNew || s.from === s.to || !s.href.trim()) return false;
      controller.apply(s.href);
      return true;
    },
  });
}

/** The link mark with its href passed through the resolver: only followable targets keep one. */
function safeLinkMark(): EditorPlugin["marks"] {
  return [
    {
      name: "link",
      schema: {
        ...baseMarks.link,
        toDOM: (mark) => {
          const attrs: Record<string, string> = { "data-editor": "link" };
          const href = safeLinkHref(mark.attrs.href);
          if (href !== null) attrs.href = href;
          for (const key of ["title", "target", "rel"]) if (mark.attrs[key]) attrs[key] = mark.attrs[key];
          return ["a", attrs, 0];
        },
      },
    },
  ];
}

/** The `link-tooltip` entry of the plugin manifest. */
export function linkTooltipEditorPlugin(): EditorPlugin {
  return {
    name: "link-tooltip-behavior",
    marks: safeLinkMark(),
    pmPlugins: [applyKey(), linkClickPlugin(), linkTooltipPlugin()],
  };
}
