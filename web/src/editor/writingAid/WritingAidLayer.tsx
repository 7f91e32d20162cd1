// Focus mode's layer ("writing-aid-layer"): a veil over everything but the
// active top-level blocks and an optional wash behind them, drawn inside the
// editor's scrolling container and recomputed at most once per frame.
import { useEffect, useState, useSyncExternalStore } from "react";
import { createPortal } from "react-dom";
import type { EditorView } from "prosemirror-view";
import { getPreference, watchPreferences } from "../../preferences/preferences";
import { activeRangeOf } from "./writingAidPlugin";
import {
  featherOf,
  filmAlpha,
  focusColourOf,
  focusEdges,
  veilColour,
  veilGradient,
  washAlpha,
  washGradient,
} from "./writingAidRules";

interface Layer {
  height: number;
  veil: string | null;
  wash: string | null;
}

function measure(view: EditorView, startIndex: number, endIndex: number): Layer | null {
  const container = view.dom.parentElement;
  if (!container) return null;
  const aid = getPreference("writingAid");
  const film = filmAlpha(aid.dimStrength);
  const wash = washAlpha(aid.focusStrength);
  if (film <= 0 && wash <= 0) return null;
  const first = view.dom.children[startIndex] as HTMLElement | undefined;
  const last = view.dom.children[endIndex] as HTMLElement | undefined;
  if (!first || !last) return null;
  const style = getComputedStyle(container);
  const box = container.getBoundingClientRect();
  const borderTop = parseFloat(style.borderTopWidth) || 0;
  const paddingBottom = parseFloat(style.paddingBottom) || 0;
  const editorBottom = view.dom.getBoundingClientRect().bottom - box.top + container.scrollTop;
  const height = Math.floor(Math.max(container.clientHeight, editorBottom + paddingBottom));
  const toContent = (y: number) => y - box.top - borderTop + container.scrollTop;
  let top = toContent(first.getBoundingClientRect().top);
  let bottom = toContent(last.getBoundingClientRect().bottom);
  const lineHeight = parseFloat(getComputedStyle(first).lineHeight);
  if (Number.isFinite(lineHeight) && lineHeight > bottom - top) {
    const middle = (top + bottom) / 2;
    top = middle - lineHeight / 2;
    bottom = middle + lineHeight / 2;
  }
  const edges = focusEdges(top, bottom, featherOf(aid.featherPx), height);
  const paper = getComputedStyle(view.dom).backgroundColor || null;
  const veil = veilColour(paper, film);
  return {
    height,
    veil: veil ? veilGradient(veil, edges, height) : null,
    wash: washGradient(focusColourOf(aid.focusColor), wash, edges),
  };
}

export function WritingAidLayer({ view }: { view: EditorView }) {
  const range = activeRangeOf(view);
  const active = useSyncExternalStore(range.subscribe, range.get, range.get);
  const [on, setOn] = useState(() => getPreference("writingAid").focusMode === true);
  const [layer, setLayer] = useState<Layer | null>(null);
  const [tick, setTick] = useState(0);

  useEffect(
    () =>
      watchPreferences((prefs) => {
        setOn(prefs.writingAid.focusMode === true);
        setTick((n) => n + 1);
      }),
    [],
  );

  useEffect(() => {
    if (!on) return;
    const bump = () => setTick((n) => n + 1);
    const observer = new ResizeObserver(bump);
    observer.observe(view.dom);
    if (view.dom.parentElement) observer.observe(view.dom.parentElement);
    const theme = new MutationObserver(bump);
    theme.observe(document.documentElement, { attributes: true, attributeFilter: ["class", "data-theme", "style"] });
    return () => {
      observer.disconnect();
      theme.disconnect();
    };
  }, [on, view]);

  useEffect(() => {
    if (!on || !active) {
      setLayer(null);
      return;
    }
    const frame = requestAnimationFrame(() =>
      setLayer(view.isDestroyed ? null : measure(view, active.startIndex, active.endIndex)),
    );
    return () => cancelAnimationFrame(frame);
  }, [on, active, tick, view]);

  const container = view.dom.parentElement;
  if (!on || !layer || !container || (!layer.veil && !layer.wash)) return null;
  return createPortal(
    <>
      {layer.wash ? (
        <div className="writing-aid-wash" aria-hidden="true" style={{ height: layer.height, background: layer.wash }} />
      ) : null}
      {layer.veil ? (
        <div className="writing-aid-veil" aria-hidden="true" style={{ height: layer.height, background: layer.veil }} />
      ) : null}
    </>,
    container,
  );
}
