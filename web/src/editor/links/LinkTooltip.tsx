// The link tooltip bubble: a preview of the link under the pointer (open,
// copy, edit, remove, or make a bare address a link) and the field that
// edits a link. Placed under the link's box, or over it when there is no
// room, kept inside the window.
import { Button, Input, type InputRef } from "antd";
import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import { createObservable } from "../../base/observable";
import { OverlayGroup } from "../../ui/overlays/overlayStack";
import { useOverlay } from "../../ui/overlays/useOverlay";
import { Z_INDEX_BUBBLE } from "../../ui/overlays/zIndex";
import { copyToClipboardAction } from "../clipboard/clipboard";
import type { EditorOverlayProps } from "../overlays/overlayRegistry";
import { linkTooltipOf, type LinkTooltipState } from "./linkTooltip";

const WIDTH = 340;
const GAP = 6;
const MARGIN = 8;
const FALLBACK_HEIGHT = 36;

const closed = createObservable<LinkTooltipState | null>(null);
const noUpdates = createObservable(0);

function placement(
  view: EditorOverlayProps["view"],
  state: LinkTooltipState,
  height: number,
): { left: number; top: number } | null {
  let start: { left: number; top: number; bottom: number };
  let end: { right: number; bottom: number };
  try {
    start = view.coordsAtPos(state.from, 1);
    end = view.coordsAtPos(Math.max(state.from, state.to), -1);
  } catch {
    return null;
  }
  const below = Math.max(start.bottom, end.bottom) + GAP;
  const top = below + height + MARGIN > window.innerHeight ? start.top - GAP - height : below;
  const left = Math.min(Math.max(start.left, MARGIN), Math.max(MARGIN, window.innerWidth - WIDTH - MARGIN));
  return { left, top: Math.max(MARGIN, top) };
}

export function LinkTooltip({ view }: EditorOverlayProps) {
  const { t } = useTranslation();
  const controller = linkTooltipOf(view);
  const store = controller?.store ?? closed;
  const state = useSyncExternalStore(store.subscribe, store.get, store.get);
  const updates = controller?.updates ?? noUpdates;
  useSyncExternalStore(updates.subscribe, updates.get, updates.get);
  const [height, setHeight] = useState(FALLBACK_HEIGHT);
  const [, setTick] = useState(0);
  const box = useRef<HTMLDivElement>(null);
  const input = useRef<InputRef>(null);

  useOverlay("link-tooltip", () => controller?.close(), {
    enabled: state !== null,
    group: OverlayGroup.TOOLTIP_BUBBLE,
  });

  const editing = state?.mode === "edit";
  useEffect(() => {
    if (editing) requestAnimationFrame(() => input.current?.focus());
  }, [editing]);

  const shown = state !== null;
  useEffect(() => {
    if (!shown) return;
    const again = () => setTick((n) => n + 1);
    window.addEventListener("resize", again);
    return () => window.removeEventListener("resize", again);
  }, [shown]);

  useLayoutEffect(() => {
    if (box.current) setHeight(box.current.offsetHeight || FALLBACK_HEIGHT);
  });

  if (!state || !controller) return null;
  const at = placement(view, state, height);
  if (!at) return null;

  const draft = state.href;
  const applyDraft = () => {
    if (draft.trim()) controller.apply(draft);
  };
  const copy = () =>
    void copyToClipboardAction({
      label: t("editor:linkTooltip.copyLink"),
      doneTitle: t("editor:linkTooltip.copied"),
      payload: () => ({ text: state.href }),
    });

  return createPortal(
    <div
      ref={box}
      className="link-tooltip"
      data-link-tooltip="true"
      data-mode={state.mode}
      role="dialog"
      style={{ position: "fixed", left: at.left, top: at.top, width: WIDTH, zIndex: Z_INDEX_BUBBLE }}
      onMouseEnter={() => controller.setPointerInside(true)}
      onMouseLeave={() => controller.setPointerInside(false)}
      onMouseDown={(e) => {
        // Buttons keep the editor's selection; the field takes the focus itself.
        if (!(e.target instanceof HTMLInputElement)) e.preventDefault();
      }}
    >
      {state.mode === "preview" ? (
        <div className="link-tooltip__preview">
          <a className="link-tooltip__href" title={state.href} onClick={() => controller.follow()}>
            {state.href}
          </a>
          <Button size="small" type="text" onClick={copy}>
            {t("editor:linkTooltip.copyLink")}
          </Button>
          {state.isAutolink ? (
            <Button size="small" type="text" onClick={() => controller.convertAutolink()}>
              {t("editor:contextMenu.convertAutolinkToLink")}
            </Button>
          ) : (
            <>
              <Button size="small" type="text" onClick={() => controller.edit()}>
                {t("common:edit")}
              </Button>
              <Button size="small" type="text" danger onClick={() => controller.remove()}>
                {t("common:delete")}
              </Button>
            </>
          )}
        </div>
      ) : (
        <div className="link-tooltip__edit">
          <Input
            ref={input}
            size="small"
            style={{ width: 220 }}
            value={draft}
            placeholder={t("editor:linkTooltip.urlPlaceholder")}
            onChange={(e) => controller.setHref(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                applyDraft();
              } else if (e.key === "Escape") {
                e.preventDefault();
                controller.close();
                view.focus();
              }
            }}
          />
          <Button size="small" type="primary" disabled={!draft.trim()} onClick={applyDraft}>
            {t("common:ok")}
          </Button>
          <Button
            size="small"
            onClick={() => {
              controller.close();
              view.focus();
            }}
          >
            {t("common:cancel")}
          </Button>
        </div>
      )}
    </div>,
    document.body,
  );
}
